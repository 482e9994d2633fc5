// The start menu's logic in-process: a fixture root in the simulated kernel, the
// toolkit stand-in, and helpers to set up apps and read back trace lines.
#pragma once

#include <string>
#include <vector>

#include "platform/sim/sim.h"
#include "tests/launcher/fixture.h"
#include "tests/launcher/tk_fake.h"

namespace menu {

class Fixture {
  public:
    explicit Fixture(plat::sim::Config cfg = {});
    fixture::Root root;
    plat::sim::Kernel& kernel() { return root.kernel(); }

    // A bundle /apps/<id>.bdl: INFO name and info, then any further INFO lines.
    void app(const std::string& id, const std::string& name, const std::string& info = "",
             const std::string& extra = "");
    // The English catalog.
    void catalog(const std::string& text);
    // What start-up does before the window: catalog, apps, the all-apps list, pins,
    // user, taskbar and style files; the window-system client's display and theme.
    // Tracing is switched on.
    void load();
    // Files of the index as the kernel reports them (paths under the root; directories
    // made on the way).
    void index(const std::vector<std::string>& paths);

    // Trace lines written since the last call (or since the start).
    std::vector<std::string> lines();
    // Only the lines that begin with the prefix.
    std::vector<std::string> lines(const std::string& prefix);
};

// The rows of a result text.
std::vector<std::string> rows(const std::string& text);

}  // namespace menu
