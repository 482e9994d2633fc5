// A small application on the toolkit, used by the end-to-end tests in-process and by the
// toolkit_demo program as a child process. Its window holds a caption, a search field
// with a placeholder, a row with a "Power" button and a default "OK" button, and a status
// line. A right-button press opens a three-item popup menu at the pointer; "Power" opens
// a two-button confirmation dialog with Cancel preselected; Enter in the field records
// the query. Every outcome is kept in a log of lines the tests read.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lib/glim/app/tk_state.h"

namespace demo {

constexpr std::uint64_t ID_FIELD = 1, ID_POWER = 2, ID_OK = 3;
// The menu's items, as the toolkit wants them: NUL-terminated, one after the other.
extern const char MENU_ITEMS[];
constexpr std::uint64_t MENU_COUNT = 3;

struct App {
    TkBuildFn build{nullptr};
    std::uint64_t builds = 0;
    std::vector<std::string> log;
    char status[64] = "ready";  // borrowed by the scene: fixed storage
};

App& app();
void reset();
// Start-up as an application does it: switches, back buffer, window and toolkit.
bool start(std::uint64_t x, std::uint64_t y, std::uint64_t w, std::uint64_t h);
// One pass of the main loop: a toolkit step and the app's answer to its result.
std::int64_t pass();
void set_status(const char* text);

}  // namespace demo
