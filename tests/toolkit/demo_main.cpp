// The toolkit demo application as a program on the runtime entry: it runs the demo's main
// loop until the window service closes its window, then writes what happened ("demo: "
// lines) and exits 0; 1 when no window can be made. The word "fill" takes every window
// slot before start-up, so that start-up must fail.
#include <cstring>
#include <string>

#include "lib/glim/app/tk.h"
#include "lib/glim/app/tk_field.h"
#include "lib/wlib/wlib.h"
#include "lib/wlib/wlib_win.h"
#include "platform/fs.h"
#include "platform/sim/sim.h"
#include "tests/toolkit/demo_app.h"

namespace {

void say(const std::string& s) {
    plat::sys_write(plat::FD_STDOUT, s.data(), s.size());
}

}  // namespace

int main(int argc, char** argv) {
    if (!plat::sim::boot(argc, argv)) return 1;
    if (argc > 1 && std::strcmp(argv[1], "fill") == 0) {
        if (tk_init_wlib())
            while (wlib_win_open(0, 0, 64, 64, "filler", 4) < WLIB_MAX_WINDOWS) {
            }
    }
    if (!demo::start(0, 0, 640, 480)) {
        say("demo: no window\n");
        return plat::sim::finish(1);
    }
    while (tk_running()) demo::pass();
    for (const std::string& line : demo::app().log) say("demo: " + line + "\n");
    say(std::string("demo: field=") + tk_field_text(demo::ID_FIELD) + "\n");
    say(std::string("demo: status=") + demo::app().status + "\n");
    return plat::sim::finish(0);
}
