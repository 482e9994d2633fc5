/*
 * Answers the toolkit's calls from one global state, so a test can read back what was built,
 * drawn, opened and selected. A test queues steps, and the code under test calls tk_start, which
 * creates the simulated window and asks for a first build, then tk_step until the queue is empty.
 * A step publishes its keys, field text, menu and dialog answers, and last of all runs the build
 * callback if a rebuild was asked for. That callback fills a flat list of nodes that name their
 * parent by index. Paint calls become text lines, and sizes not set by a test are made up by fixed
 * rules.
 */
#include "tests/launcher/tk_fake.h"

#include <algorithm>
#include <cstdio>

#include "lib/wlib/display.h"
#include "lib/wlib/theme.h"
#include "platform/window.h"

namespace tkfake {

namespace {

// Shared by the tkfake functions and the tk_ functions below, which reach it through the using
// declaration. It lives across tests, so a test that needs a clean start has to call reset.
State g;

// Returns the index of the new node. Indexes stay right while the list grows, but a Node pointer
// may dangle after the next add, so the code hands indexes around during a build.
std::int64_t add(Node n) {
    g.nodes.push_back(std::move(n));
    return static_cast<std::int64_t>(g.nodes.size()) - 1;
}

// A negative index or one past the end gives null, which lets the setters ignore a bad node. The
// pointer holds until the node list next changes.
Node* at(std::int64_t i) {
    return i >= 0 && static_cast<std::size_t>(i) < g.nodes.size()
               ? &g.nodes[static_cast<std::size_t>(i)]
               : nullptr;
}

// Null becomes an empty string, and a longer text keeps its first 255 bytes: 300 bytes go in, 255
// come out. The cut counts bytes, so it can split a multi-byte character.
std::string cut255(const char* t) {
    std::string s = t != nullptr ? t : "";
    if (s.size() > 255) s.resize(255);
    return s;
}

// Throws the old tree away and builds it anew. The root goes in first because tk_content_root
// promises index 0 to the build callback.
void rebuild() {
    g.nodes.clear();
    Node root;
    root.kind = "root";
    root.padding = 8;
    add(root);
    ++g.rebuilds;
    // Cleared before the callback runs, so a rebuild requested during the build is kept for the
    // next step instead of being lost.
    g.rebuild = false;
    // Without a callback, as before tk_start, the tree is just the root.
    if (g.build != nullptr) g.build->fn(g.build);
}

std::string num(std::int64_t v) {
    return std::to_string(v);
}

}  // namespace

State& state() {
    return g;
}

void reset() {
    // Assigns in place, so a reference from state() stays good, while pointers to nodes do not.
    // Queued steps, histories and test rectangles go as well.
    g = State{};
    // The display and theme modules keep their state outside g, and a scale or theme from one test
    // would otherwise leak into the next.
    display_reset_state();
    theme_reset_state();
}

// Goes behind the steps already queued, so several calls play in the order they were made.
void script(std::vector<Step> steps) {
    for (auto& s : steps) g.steps.push_back(std::move(s));
}

void script_run(std::vector<Step> steps) {
    g.steps.push_back(Step{});
    g.steps.push_back(Step{});
    script(std::move(steps));
}

// Id 0 is the default, so it finds the root once a tree exists. The pointer is good until the next
// build.
const Node* node(std::uint64_t id) {
    for (const Node& n : g.nodes) {
        if (n.id == id) return &n;
    }
    return nullptr;
}

// Direct children only, found by comparing parent indexes over the whole list. The pointers go
// stale at the next rebuild.
std::vector<const Node*> children(std::int64_t node_index) {
    std::vector<const Node*> out;
    for (const Node& n : g.nodes) {
        if (n.parent == node_index) out.push_back(&n);
    }
    return out;
}

// Plain pointer subtraction, so n must point into the current node list; a copy of a Node or a
// pointer from before a rebuild gives nonsense.
std::int64_t index_of(const Node* n) {
    return n - g.nodes.data();
}

}  // namespace tkfake

using tkfake::g;
using tkfake::Node;

// Has to come before tk_init_wlib, which passes no_clip on to band_init. no_hit is just recorded.
void tk_set_init_switches(bool no_hit, bool no_clip) {
    g.no_hit = no_hit;
    g.no_clip = no_clip;
}

bool tk_init_wlib() {
    // Set ahead of the init_ok check, so a test sees the attempt even when it made the start fail.
    g.init_called = true;
    if (!g.init_ok) return false;
    return band_init(g.no_clip);
}

void glimapp_want_back_buffer(bool wanted) {
    g.back_buffer = wanted;
}

// Performs the initialisation itself, even if the caller has already done so. A test makes it fail
// through init_ok or start_ok, and then nothing is recorded and no window is created.
bool tk_start(std::uint64_t x, std::uint64_t y, std::uint64_t w, std::uint64_t h, const char* title,
              std::uint64_t flags, TkBuildFn* build) {
    if (!tk_init_wlib() || !g.start_ok) return false;
    g.start_x = x;
    g.start_y = y;
    g.start_w = w;
    g.start_h = h;
    g.start_title = title;
    g.start_flags = flags;
    const plat::kres r = plat::win_create(x, y, w, h, title, 0);
    // Zero counts as failure beside the error codes, because a zero handle means no window
    // elsewhere, as in tk_window_active.
    if (plat::is_err(r) || r == 0) return false;
    g.handle = static_cast<std::uint64_t>(r);
    // A flags value of 1 leaves the window's role untouched; another value is written as the role.
    if (flags != 1) plat::win_set(g.handle, plat::S_ROLE, flags);
    g.build = build;
    g.scale = display_scale();
    // Sizes are multiplied by the scale, so a zero would collapse them all to nothing.
    if (g.scale == 0) g.scale = 1;
    // The build callback does not run here. The node list stays as it was until the first tk_step.
    g.rebuild = true;
    return true;
}

void tk_set_title(const char* text) {
    g.title = text;
    std::uint64_t n = 0;
    while (text[n] != 0) ++n;
    // The length includes the terminating zero: "abc" is passed with 4.
    plat::win_title(g.handle, text, n + 1);
}

void tk_set_window_flag1(bool hidden) {
    plat::win_set(g.handle, plat::S_HIDDEN, hidden ? 1 : 0);
}

void tk_set_window_flag4(std::uint64_t value) {
    plat::win_set(g.handle, plat::S_FLAG4, value);
}

std::uint64_t tk_window_handle() {
    return g.handle;
}

bool tk_window_active() {
    return g.handle != 0 && plat::win_query(g.handle, plat::Q_ACTIVE) == 1;
}

// The caller's loop ends when the script runs out. tk_step does not depend on this and also works
// on an empty queue.
bool tk_running() {
    return !g.steps.empty();
}

std::uint64_t tk_scaled(std::uint64_t n) {
    return n * g.scale;
}

// Plays one step. With nothing queued it plays a default step, result 0 and no keys, which lets a
// test call it directly just to get a rebuild.
std::int64_t tk_step() {
    tkfake::Step s;
    if (!g.steps.empty()) {
        s = std::move(g.steps.front());
        // Taken off the queue before its callback runs, so tk_running inside that callback no
        // longer counts this step.
        g.steps.pop_front();
    }
    ++g.step_count;
    // Runs ahead of everything else in the step. State it writes, such as widget_at, is
    // overwritten below.
    if (s.before) s.before();
    // With 5 keys counted before and 2 in this step: result 0 gives keys_before_result 5, a result
    // with keys_first unset gives 7, and keys_first 1 gives 6. A keys_first of 9 is limited to the
    // step's 2 keys and gives 7.
    const std::uint64_t first = g.key_count;
    for (std::uint64_t k : s.keys) {
        ++g.key_count;
        g.last_key = k;
        g.key_codes.push_back(k);
    }
    // The step's keys came before its result unless the step says otherwise; without a
    // result, none did.
    g.keys_before_result = g.key_count;
    if (s.result == 0) {
        g.keys_before_result = first;
    } else if (s.keys_first) {
        g.keys_before_result = first + std::min<std::uint64_t>(*s.keys_first, s.keys.size());
    }
    // Field id 1 is the one the script types into. It works before the field is built, since
    // tk_text_field keeps a text already held.
    if (s.field) g.fields[1] = tkfake::cut255(s.field->c_str());
    if (s.choice) {
        g.menu.open = false;
        g.menu_choice = *s.choice;
    }
    // Leaves menu_choice alone, so a close without a choice reports nothing new.
    if (s.menu_close) g.menu.open = false;
    if (s.dialog) {
        g.dialog.open = false;
        g.dialog_result = *s.dialog;
    }
    // These three take the step's values even when the step left them at zero, so they last for
    // one step. The focus below persists until it is changed.
    g.ctx_x = s.ctx_x;
    g.ctx_y = s.ctx_y;
    g.widget_at = s.widget_at;
    if (s.focus) g.focused = *s.focus;
    // Comes last so that the build callback sees this step's text, focus and menu state. A rebuild
    // the caller requests while handling the returned result waits for the next step.
    if (g.rebuild) tkfake::rebuild();
    return s.result;
}

std::uint64_t tk_key_count() {
    return g.key_count;
}
std::uint64_t tk_last_key() {
    return g.last_key;
}
std::uint64_t tk_key_code(std::uint64_t n) {
    // Keys are numbered from 1, and key n can be read while fewer than TK_KEY_RECENT keys have
    // followed it. The zero check also keeps n - 1 from wrapping round.
    if (n == 0 || n > g.key_count || g.key_count - n >= TK_KEY_RECENT) return 0;
    return g.key_codes[n - 1];
}
std::uint64_t tk_keys_before_result() {
    return g.keys_before_result;
}
std::int64_t tk_context_x() {
    return g.ctx_x;
}
std::int64_t tk_context_y() {
    return g.ctx_y;
}
void tk_pointer_leave() {
    ++g.pointer_leaves;
}
void tk_request_rebuild() {
    g.rebuild = true;
}
void tk_focus_widget(std::uint64_t id) {
    // An id that is not in the tree leaves the focus as it is. Id 0 matches the root, so once a
    // tree exists it clears the focus.
    if (tkfake::node(id) != nullptr) g.focused = id;
}
std::uint64_t tk_focused_widget() {
    return g.focused;
}
// The position is ignored; the answer is whatever the current step scripted.
std::uint64_t tk_widget_at(std::int64_t, std::int64_t) {
    return g.widget_at;
}

std::int64_t tk_content_root() {
    return 0;
}

namespace {
// Appends a node with the defaults of Node: no size, gap 8, no padding. Id 0 marks a part that is
// not a widget, and the parent index is stored unchecked.
std::int64_t child(std::int64_t parent, const char* kind, std::uint64_t id = 0,
                   const char* text = nullptr) {
    Node n;
    n.kind = kind;
    n.parent = parent;
    n.id = id;
    if (text != nullptr) n.text = text;
    return tkfake::add(n);
}
}  // namespace

std::int64_t tk_row(std::int64_t parent) {
    return child(parent, "row");
}
std::int64_t tk_spacer(std::int64_t parent, std::uint64_t w, std::uint64_t h) {
    const std::int64_t i = child(parent, "spacer");
    g.nodes[static_cast<std::size_t>(i)].w = w;
    g.nodes[static_cast<std::size_t>(i)].h = h;
    return i;
}
std::int64_t tk_separator(std::int64_t parent) {
    const std::int64_t i = child(parent, "separator");
    g.nodes[static_cast<std::size_t>(i)].h = 1;
    return i;
}
std::int64_t tk_text_line(std::int64_t parent, const char* text) {
    const std::int64_t i = child(parent, "text", 0, text);
    g.nodes[static_cast<std::size_t>(i)].h = 24;
    return i;
}
std::int64_t tk_button(std::int64_t parent, const char* text, std::uint64_t id) {
    return child(parent, "button", id, text);
}
std::int64_t tk_default_button(std::int64_t parent, const char* text, std::uint64_t id) {
    return child(parent, "default", id, text);
}
std::int64_t tk_icon_button(std::int64_t parent, std::uint32_t code_point, const char* text,
                            std::uint64_t id) {
    const std::int64_t i = child(parent, "icon", id, text);
    g.nodes[static_cast<std::size_t>(i)].arg = code_point;
    return i;
}
std::int64_t tk_app_button(std::int64_t parent, std::uint64_t id, const char* text, std::uint64_t w,
                           std::uint64_t h, std::uint64_t arg, TkAppPaint* paint) {
    const std::int64_t i = child(parent, "app", id, text);
    g.nodes[static_cast<std::size_t>(i)].w = w;
    g.nodes[static_cast<std::size_t>(i)].h = h;
    g.nodes[static_cast<std::size_t>(i)].arg = arg;
    g.nodes[static_cast<std::size_t>(i)].paint = paint;
    return i;
}
std::int64_t tk_tile_button(std::int64_t parent, std::uint64_t id, const char* text,
                            std::uint64_t w, std::uint64_t h, std::uint64_t arg,
                            TkAppPaint* paint) {
    // The same record as an app button; changing just the kind lets tests tell tiles from
    // recommendations.
    const std::int64_t i = tk_app_button(parent, id, text, w, h, arg, paint);
    g.nodes[static_cast<std::size_t>(i)].kind = "tile";
    return i;
}
std::int64_t tk_custom(std::int64_t parent, std::uint64_t id, std::uint64_t w, std::uint64_t h,
                       TkCustomPaint* paint) {
    const std::int64_t i = child(parent, "custom", id);
    g.nodes[static_cast<std::size_t>(i)].w = w;
    g.nodes[static_cast<std::size_t>(i)].h = h;
    g.nodes[static_cast<std::size_t>(i)].custom = paint;
    return i;
}
void tk_set_size(std::int64_t node, std::uint64_t w, std::uint64_t h) {
    if (Node* n = tkfake::at(node)) {
        n->w = w;
        n->h = h;
    }
}
void tk_set_gap(std::int64_t node, std::uint64_t gap) {
    if (Node* n = tkfake::at(node)) n->gap = gap;
}
void tk_set_padding(std::int64_t node, std::uint64_t p) {
    if (Node* n = tkfake::at(node)) n->padding = p;
}
void tk_set_grow(std::int64_t node, std::uint64_t grow) {
    if (Node* n = tkfake::at(node)) n->grow = grow;
}

std::int64_t tk_text_field(std::int64_t parent, std::uint64_t id, std::uint64_t width,
                           const char* text) {
    const std::int64_t i = child(parent, "field", id);
    g.nodes[static_cast<std::size_t>(i)].w = width;
    g.nodes[static_cast<std::size_t>(i)].h = 36;
    // The given text counts only the first time an id is seen. Later builds pass it again, and
    // taking it then would wipe out what was typed.
    if (g.fields.count(id) == 0) g.fields[id] = tkfake::cut255(text);
    return i;
}
void tk_set_placeholder(std::uint64_t id, const char* text) {
    g.placeholders[id] = text;
}
// Null for an id without a text. The pointer leads into the stored string, so setting that field's
// text again can invalidate it.
const char* tk_field_text(std::uint64_t id) {
    auto it = g.fields.find(id);
    return it == g.fields.end() ? nullptr : it->second.c_str();
}
void tk_set_field_text(std::uint64_t id, const char* text) {
    g.fields[id] = tkfake::cut255(text);
}

std::int64_t tk_text_table(std::int64_t parent, std::uint64_t id, std::uint64_t w, std::uint64_t h,
                           std::uint64_t columns, const char* text) {
    const std::int64_t i = child(parent, "table", id);
    g.nodes[static_cast<std::size_t>(i)].w = w;
    g.nodes[static_cast<std::size_t>(i)].h = h;
    g.nodes[static_cast<std::size_t>(i)].arg = columns;
    // Replaced at each build, unlike a field's text. The selected row is held separately and
    // survives.
    g.table_text[id] = text;
    return i;
}
void tk_set_tall_rows(std::uint64_t id, bool on) {
    g.tall[id] = on;
}
void tk_set_table_icons(std::uint64_t id, const std::uint64_t* icons) {
    // Keeps the pointer, not the icons, so the array must outlive its use and later changes to it
    // show through.
    g.table_icons[id] = icons;
}
void tk_set_table_activate(std::uint64_t id, bool on) {
    g.activate[id] = on;
}
void tk_table_select(std::uint64_t id, std::uint64_t row) {
    g.selected[id] = row;
    // The history is kept for table 2 alone; the current selection is kept for each table.
    if (id == 2) g.selects.push_back(row);
}
std::uint64_t tk_table_selected(std::uint64_t id) {
    auto it = g.selected.find(id);
    return it == g.selected.end() ? 0 : it->second;
}
std::uint64_t tk_table_text_x(std::uint64_t) {
    return 50;
}
std::uint64_t tk_table_row_h(std::uint64_t) {
    return 52 * g.scale;
}
std::uint64_t tk_table_text_base(std::uint64_t, std::uint64_t row) {
    // Row spacing follows the scale but the offset of 100 does not: row 2 at scale 2 lies at 100 +
    // 208 = 308.
    return 100 + row * 52 * g.scale;
}
std::uint64_t tk_table_icon_x(std::uint64_t) {
    return 18;
}
std::uint64_t tk_table_icon_y(std::uint64_t, std::uint64_t row) {
    return 90 + row * 52 * g.scale;
}

// The labels are count zero-terminated strings laid end to end, and at least that many must be
// there. For "Cut" followed by "Copy" the pointer moves on by 4 to reach the second.
void tk_menu_open(std::uint64_t x, std::uint64_t y, std::uint64_t width, const char* labels,
                  std::uint64_t count) {
    tkfake::Menu m;
    m.open = true;
    m.x = x;
    m.y = y;
    m.w = width;
    m.count = count;
    const char* p = labels;
    for (std::uint64_t i = 0; i < count; ++i) {
        m.labels.emplace_back(p);
        p += m.labels.back().size() + 1;
    }
    g.menu = m;
    // A snapshot from the moment of opening: closing the menu later changes g.menu but leaves this
    // entry marked open.
    g.menus.push_back(m);
    // Drops a choice nobody took from an earlier menu, so it cannot be read as this one's.
    g.menu_choice = 0;
}
bool tk_menu_is_open() {
    return g.menu.open;
}
std::uint64_t tk_menu_take_choice() {
    // A choice is handed out once; the next call gives 0 until another is scripted.
    const std::uint64_t c = g.menu_choice;
    g.menu_choice = 0;
    return c;
}
void tk_dialog_open(const char* title, const char* text, const char* first, const char* second) {
    tkfake::Dialog d;
    d.open = true;
    d.title = title;
    d.text = text;
    d.first = first;
    // A null second label means a dialog with one button, which an empty label could not express.
    d.has_second = second != nullptr;
    if (second != nullptr) d.second = second;
    g.dialog = d;
    g.dialogs.push_back(d);
}
void tk_dialog_select(std::uint64_t button) {
    if (button < 2) {
        g.dialog.selected = button;
        // The history entry is a copy made at opening, so it needs the same change for tests that
        // look there. Buttons other than 0 and 1 are ignored.
        if (!g.dialogs.empty()) g.dialogs.back().selected = button;
    }
}
std::uint64_t tk_dialog_take_result() {
    const std::uint64_t r = g.dialog_result;
    g.dialog_result = 0;
    return r;
}

// Coordinates are cut to whole numbers, so 12.9 is recorded as 12 and tests can compare plain
// text. Handle 31 at 10, 20 with size 32 and letter A gives "icon 1f 10 20 32 [A]"; a null letter
// gives empty brackets.
void tk_draw_icon(std::uint64_t handle, double xd, double yd, double sized, const char* letter) {
    const auto x = static_cast<std::int64_t>(xd), y = static_cast<std::int64_t>(yd);
    const auto size = static_cast<std::uint64_t>(sized);
    char h[32];
    std::snprintf(h, sizeof h, "%llx", static_cast<unsigned long long>(handle));
    g.draws.push_back("icon " + std::string(h) + " " + tkfake::num(x) + " " + tkfake::num(y) + " " +
                      tkfake::num(static_cast<std::int64_t>(size)) + " [" +
                      (letter != nullptr ? letter : "") + "]");
}
void tk_draw_text_role(double xd, double based, double clipd, const char* text, std::uint64_t size,
                       bool bold, std::uint64_t colour) {
    const auto x = static_cast<std::int64_t>(xd), baseline = static_cast<std::int64_t>(based),
               clip_w = static_cast<std::int64_t>(clipd);
    // The order is x, baseline, clip width, size, weight, colour, then the text in brackets.
    g.draws.push_back("text " + tkfake::num(x) + " " + tkfake::num(baseline) + " " +
                      tkfake::num(clip_w) + " " + tkfake::num(static_cast<std::int64_t>(size)) +
                      (bold ? " bold " : " regular ") +
                      tkfake::num(static_cast<std::int64_t>(colour)) + " [" + text + "]");
}
void tk_fill_rrect_role(double xd, double yd, double wd, double hd, double rd,
                        std::uint64_t colour) {
    const auto x = static_cast<std::int64_t>(xd), y = static_cast<std::int64_t>(yd),
               w = static_cast<std::int64_t>(wd), h = static_cast<std::int64_t>(hd),
               r = static_cast<std::int64_t>(rd);
    // The order is x, y, width, height, corner radius, colour; the stroke line below uses the
    // same.
    g.draws.push_back("fill " + tkfake::num(x) + " " + tkfake::num(y) + " " + tkfake::num(w) + " " +
                      tkfake::num(h) + " " + tkfake::num(r) + " " +
                      tkfake::num(static_cast<std::int64_t>(colour)));
}
void tk_stroke_rrect_role(double xd, double yd, double wd, double hd, double rd,
                          std::uint64_t colour) {
    const auto x = static_cast<std::int64_t>(xd), y = static_cast<std::int64_t>(yd),
               w = static_cast<std::int64_t>(wd), h = static_cast<std::int64_t>(hd),
               r = static_cast<std::int64_t>(rd);
    g.draws.push_back("stroke " + tkfake::num(x) + " " + tkfake::num(y) + " " + tkfake::num(w) +
                      " " + tkfake::num(h) + " " + tkfake::num(r) + " " +
                      tkfake::num(static_cast<std::int64_t>(colour)));
}
std::uint32_t tk_theme_rgb(std::uint64_t index) {
    // Gives each small index its own recognisable colour: 0 gives 1, 1 gives 0x101011, 3 gives
    // 0x303031.
    return static_cast<std::uint32_t>(0x101010 * index + 1);
}
std::uint64_t tk_text_width(const char* text, std::uint64_t size) {
    std::uint64_t n = 0;
    while (text[n] != 0) ++n;
    // Each byte is half the size wide: "App 00" at 12 is 6 * 12 / 2 = 36. A two-byte character
    // counts twice, and an odd product rounds down.
    return n * size / 2;
}
std::int64_t tk_node_of_widget(std::uint64_t id) {
    // Nodes without a widget id carry 0, so the lookup would otherwise answer with the root.
    if (id == 0) return TK_NONE;
    const Node* n = tkfake::node(id);
    return n == nullptr ? TK_NONE : tkfake::index_of(n);
}

namespace {
// A rectangle set by the test wins and is used unscaled. Otherwise one is made up from the index,
// so nodes differ in position: node 3, 100 wide at scale 2, gets x 13, y 23, width 200. An unknown
// node gives zeros.
tkfake::Rect rect_of(std::int64_t node) {
    const Node* n = tkfake::at(node);
    if (n == nullptr) return {0, 0, 0, 0};
    auto it = g.rects.find(n->id);
    if (it != g.rects.end()) return it->second;
    const auto i = static_cast<std::uint64_t>(node);
    return {10 + i, 20 + i, n->w * g.scale, n->h * g.scale};
}
}  // namespace

std::uint64_t tk_node_x(std::int64_t node) {
    return rect_of(node).x;
}
std::uint64_t tk_node_y(std::int64_t node) {
    return rect_of(node).y;
}
std::uint64_t tk_node_w(std::int64_t node) {
    return rect_of(node).w;
}
std::uint64_t tk_node_h(std::int64_t node) {
    return rect_of(node).h;
}
void tk_text_report() {
    ++g.text_reports;
}
