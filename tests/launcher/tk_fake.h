// A recording stand-in for the application toolkit, for in-process tests of the
// launcher's logic. It keeps what the launcher built (nodes with their kinds, ids,
// sizes and texts), the drawing calls of the paint callbacks, the text fields, the
// tables, the popup menu and the dialog; its frame step plays a script of steps.
// The app window is a real window of the simulated kernel, so focus, hiding, moves and
// the window queries are the simulated window service's.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "launcher/toolkit.h"

namespace tkfake {

struct Node {
    std::string kind;  // "root", "row", "spacer", "separator", "text", "button", "default",
                       // "icon", "app", "tile", "custom", "field", "table"
    std::uint64_t id = 0;
    std::int64_t parent = TK_NONE;
    std::uint64_t w = 0, h = 0;
    std::string text;
    std::uint64_t arg = 0;  // paint index, icon code point, or table columns
    std::uint64_t gap = 8, padding = 0, grow = 0;
    TkAppPaint* paint = nullptr;
    TkCustomPaint* custom = nullptr;
};

struct Rect {
    std::uint64_t x, y, w, h;
};

// One toolkit step of the script.
struct Step {
    std::int64_t result = 0;
    std::vector<std::uint64_t> keys;      // key events counted in this step
    std::optional<std::uint64_t> keys_first;  // of them before the result (unset: all)
    std::optional<std::string> field;     // new text of the search field
    std::optional<std::uint64_t> choice;  // popup-menu choice (the menu closes)
    bool menu_close = false;              // the menu closes without a choice
    std::optional<std::uint64_t> dialog;  // the dialog closes with this button
    std::int64_t ctx_x = 0, ctx_y = 0;
    std::uint64_t widget_at = 0;         // what tk_widget_at answers in this step
    std::optional<std::uint64_t> focus;  // focused widget from now on
    std::function<void()> before;        // runs first (e.g. input to the simulated kernel)
};

struct Menu {
    bool open = false;
    std::uint64_t x = 0, y = 0, w = 0, count = 0;
    std::vector<std::string> labels;
};

struct Dialog {
    bool open = false;
    std::string title, text, first, second;
    bool has_second = false;
    std::uint64_t selected = 0;
};

struct State {
    bool init_ok = true;
    bool start_ok = true;
    bool no_hit = false, no_clip = false;
    bool back_buffer = false;
    bool init_called = false;
    std::uint64_t start_x = 0, start_y = 0, start_w = 0, start_h = 0, start_flags = 0;
    std::string start_title, title;
    TkBuildFn* build = nullptr;
    std::uint64_t handle = 0;
    std::uint64_t scale = 1;

    std::deque<Step> steps;
    std::uint64_t step_count = 0;
    std::uint64_t key_count = 0, last_key = 0;
    std::vector<std::uint64_t> key_codes;  // every counted key, in order
    std::uint64_t keys_before_result = 0;
    std::int64_t ctx_x = 0, ctx_y = 0;
    std::uint64_t widget_at = 0;
    std::uint64_t focused = 0;
    std::uint64_t menu_choice = 0;
    std::uint64_t dialog_result = 0;
    bool rebuild = false;
    std::uint64_t rebuilds = 0;
    std::uint64_t pointer_leaves = 0;
    std::uint64_t text_reports = 0;

    std::vector<Node> nodes;
    std::map<std::uint64_t, Rect> rects;  // laid-out rectangles by widget id (tests set them)
    std::map<std::uint64_t, std::string> fields;
    std::map<std::uint64_t, std::string> placeholders;
    std::map<std::uint64_t, std::uint64_t> selected;  // table id -> selected row
    std::map<std::uint64_t, std::string> table_text;
    std::map<std::uint64_t, const std::uint64_t*> table_icons;
    std::map<std::uint64_t, bool> tall, activate;
    std::vector<std::uint64_t> selects;  // rows handed to tk_table_select for the list
    Menu menu;
    std::vector<Menu> menus;  // every menu opened
    Dialog dialog;
    std::vector<Dialog> dialogs;  // every dialog opened

    std::vector<std::string> draws;  // drawing calls of the paint callbacks
};

State& state();
// Puts the stand-in back to its initial state (also the display and theme state of
// the window-system client it leans on).
void reset();
// Appends steps; the loop runs while steps are left.
void script(std::vector<Step> steps);
// Two empty steps for the two steps of the launcher's start-up, then the given ones.
void script_run(std::vector<Step> steps);

// The nodes with the widget id; the first such node, or null.
const Node* node(std::uint64_t id);
// Child nodes of a node, in build order.
std::vector<const Node*> children(std::int64_t node_index);
// Index of a node record.
std::int64_t index_of(const Node* n);

}  // namespace tkfake
