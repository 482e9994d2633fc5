/*
 * Runs a small window as an application on the toolkit would, with all its state in one static
 * object. Calling start resets that state and opens the window; each pass then takes one toolkit
 * step and answers its result. A menu or dialog is only opened in one pass, and its outcome
 * arrives as the result of a later one, which sets the status and asks for a rebuild.
 */
#include "tests/toolkit/demo_app.h"

#include "lib/glim/app/glimapp.h"
#include "lib/glim/app/tk.h"
#include "lib/glim/app/tk_build.h"
#include "lib/glim/app/tk_dialog.h"
#include "lib/glim/app/tk_field.h"
#include "lib/glim/app/tk_menu.h"
#include "lib/glim/app/tk_step.h"

namespace demo {

// The literal's own terminator ends the last item; MENU_COUNT has to match the number of items.
const char MENU_ITEMS[] = "Open\0Pin to taskbar\0Remove";

namespace {

App g_app;

void build_fn(TkBuildFn*) {
    App& a = g_app;
    ++a.builds;
    const std::int64_t root = tk_content_root();
    tk_text_line(root, "Find an app");
    tk_text_field(root, ID_FIELD, 300, nullptr);
    tk_set_placeholder(ID_FIELD, "Type here to search");
    const std::int64_t row = tk_row(root);
    tk_set_gap(row, 8);
    const std::int64_t power = tk_button(row, "Power", ID_POWER);
    tk_set_size(power, 96, 32);
    const std::int64_t ok = tk_default_button(row, "OK", ID_OK);
    tk_set_size(ok, 96, 32);
    tk_text_line(root, a.status);
}

}  // namespace

App& app() {
    return g_app;
}

void reset() {
    g_app = App{};
    // A fresh App has a null build function, so it is set again after each reset.
    g_app.build.fn = build_fn;
}

bool start(std::uint64_t x, std::uint64_t y, std::uint64_t w, std::uint64_t h) {
    reset();
    tk_set_init_switches(false, false);
    glimapp_want_back_buffer(true);
    if (!tk_start(x, y, w, h, "Toolkit demo", 4, &g_app.build)) return false;
    return true;
}

void set_status(const char* text) {
    std::uint64_t i = 0;
    // Longer text is cut to 63 characters, leaving room for the terminator.
    for (; text[i] != 0 && i + 1 < sizeof g_app.status; ++i) g_app.status[i] = text[i];
    g_app.status[i] = 0;
}

std::int64_t pass() {
    App& a = g_app;
    const std::int64_t r = tk_step();
    if (r == TK_RESULT_CONTEXT) {
        tk_menu_open(static_cast<std::uint64_t>(tk_context_x()),
                     static_cast<std::uint64_t>(tk_context_y()), tk_scaled(180), MENU_ITEMS,
                     MENU_COUNT);
        a.log.push_back("menu opened");
    } else if (r == TK_RESULT_MENU) {
        const std::uint64_t c = tk_menu_take_choice();
        a.log.push_back("menu choice " + std::to_string(c));
        // Choices count from 1 and items from 0: choice 2 is item 1, "Pin to taskbar".
        set_status(c == 0 ? "no choice" : tk_menu_item(c - 1));
        tk_request_rebuild();
    } else if (r == static_cast<std::int64_t>(ID_POWER)) {
        tk_dialog_open("Power", "Restart the machine now?", "Restart", "Cancel");
        // Selection counts from 0, so 1 is Cancel, whereas the result 1 below means Restart.
        tk_dialog_select(1);
        a.log.push_back("dialog opened");
    } else if (r == TK_RESULT_DIALOG) {
        const std::uint64_t res = tk_dialog_take_result();
        a.log.push_back("dialog result " + std::to_string(res));
        set_status(res == 1 ? "restarting" : "cancelled");
        tk_request_rebuild();
    } else if (r == static_cast<std::int64_t>(ID_FIELD)) {
        a.log.push_back(std::string("search ") + tk_field_text(ID_FIELD));
    } else if (r > 0) {
        a.log.push_back("activated " + std::to_string(r));
    }
    return r;
}

}  // namespace demo
