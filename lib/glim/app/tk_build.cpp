// Scene rebuild with stable widget ids, the builders, layout setters and node queries.
#include "lib/glim/app/tk_build.h"

#include "lib/base/num.h"
#include "lib/glim/app/tk.h"
#include "lib/glim/app/tk_draw.h"
#include "lib/glim/app/tk_peers.h"
#include "lib/glim/app/tk_services.h"
#include "lib/glim/scene/flex.h"

namespace {

using u64 = std::uint64_t;
using i64 = std::int64_t;

// The widget id of the node pressed when the last rebuild started.
u64 g_pending_press = 0;

// Adapts the painter to the scene's callback signature, dropping the callback pointer.
void icon_cb_fn(u64 user, UiContext* ctx, UiNode* node, ScenePaintCb*) {
    tk_paint_icon_button(user, ctx, node);
}
// One object serves all icon buttons. It is static because nodes are given its address, and it
// holds nothing per button: the painter reads the code point from the node.
ScenePaintCb g_icon_cb{icon_cb_fn};

Scene* scene() {
    return &tk_state()->scene;
}

// Turns the -1 of a failed builder into the scene's own "none", so builders can be chained without
// checking each step.
u64 sid(i64 node) {
    return node < 0 ? SCENE_NONE : static_cast<u64>(node);
}

i64 node_of(u64 id) {
    return id == SCENE_NONE ? TK_NONE : static_cast<i64>(id);
}

// A null text has length 0.
u64 text_len(const char* text) {
    u64 n = 0;
    if (text != nullptr)
        while (text[n] != 0) ++n;
    return n;
}

// A control node of a UI kind with its (borrowed) text.
i64 add_control(i64 parent, std::int32_t ui_kind, const char* text) {
    const u64 n = scene_add(scene(), sid(parent), static_cast<std::int32_t>(SCENE_CONTROL));
    // A full scene ends here, before any setter touches a node that does not exist.
    if (n == SCENE_NONE) return TK_NONE;
    scene_set_ui_kind(scene(), n, ui_kind);
    if (text != nullptr) scene_set_text(scene(), n, text, text_len(text));
    return node_of(n);
}

u64 coord(double v) {
    // The sign is tested before the unsigned conversion; a node at -5 reads as 2^40, beyond any
    // pointer position.
    if (v < 0) return TK_OFFSCREEN;
    return num_f64_to_u64(v);
}

}  // namespace

void tk_rebuild() {
    TkState& s = *tk_state();
    // Focus and press are read as widget ids before the scene is emptied, because the node indexes
    // they come from mean nothing afterwards.
    const u64 focused = tk_focused_widget();
    u64 pressed = 0;
    const i64 pi = input_pressed(&s.input.input);
    if (pi >= 0 && scene_valid(&s.scene, static_cast<u64>(pi))) {
        const std::int32_t id = scene_id(&s.scene, static_cast<u64>(pi));
        // Going through 32 unsigned bits stops a negative id from being sign-extended: -1 becomes
        // 4294967295. A node without an id (0) cannot be found again, so its press is dropped.
        pressed = id != 0 ? static_cast<std::uint32_t>(id) : 0;
    }
    scene_reset(&s.scene);
    style_sheet_clear(&s.sheet);
    s.focus_ring_count = 0;
    s.toggles.custom_count = 0;
    // Links are cleared first and set again by the builders, so a widget left out of this build
    // does not keep an index that now names another node. Other contents, such as the area's text,
    // stay.
    for (TkField& f : s.fields.slot) f.node = TK_NONE;
    for (TkTable& t : s.tables.table) t.node = TK_NONE;
    for (TkToggle& t : s.toggles.toggle) t.node = TK_NONE;
    for (TkImageView& v : s.views.image) v.node = TK_NONE;
    for (i64& n : s.views.editor_node) n = TK_NONE;
    s.views.image_count = 0;
    s.views.editor_count = 0;
    s.area.node = TK_NONE;
    const u64 root =
        scene_add_box(&s.scene, SCENE_NONE, 0, FLEX_COLUMN, FLEX_JUSTIFY_START, FLEX_ALIGN_STRETCH);
    scene_set_padding(&s.scene, root, 8, 8, 8, 8);
    scene_set_gap(&s.scene, root, 8, 8);
    // The closure receives its own pointer, and takes the root made above from tk_content_root.
    if (s.build != nullptr && s.build->fn != nullptr) s.build->fn(s.build);
    // The input controller is matched to the new scene before focus is set by a new node index.
    input_ctl_sync(&s.input);
    if (focused != 0) {
        const i64 n = tk_node_of_widget(focused);
        // A widget that this build did not create gives -1, and its focus is not restored.
        if (n >= 0) {
            // Cleared first so that the controller sees the focus change.
            if (!tk_caret_old()) input_ctl_apply(&s.input, input_set_focus(&s.input.input, -1));
            input_ctl_apply(&s.input, input_set_focus(&s.input.input, n));
        }
    }
    // Only noted here: the press needs the node's rectangle, which tk_restore_press reads later. A
    // press still waiting from an earlier rebuild is kept when there is no new one.
    if (pressed != 0) g_pending_press = pressed;
    ++s.rebuild_count;
    // Cleared last, so a rebuild requested by the build closure itself does not lead to another
    // build.
    s.rebuild = 0;
}

void tk_restore_press() {
    if (g_pending_press == 0) return;
    const u64 id = g_pending_press;
    // Cleared before the lookup, so the press is tried once even if the widget is gone.
    g_pending_press = 0;
    const i64 n = tk_node_of_widget(id);
    if (n < 0) return;
    TkState& s = *tk_state();
    const double x = scene_x(&s.scene, sid(n)), y = scene_y(&s.scene, sid(n));
    const double w = scene_w(&s.scene, sid(n)), h = scene_h(&s.scene, sid(n));
    const double px = static_cast<double>(s.pointer_x), py = static_cast<double>(s.pointer_y);
    // The press is replayed only if the pointer is still inside the widget's new rectangle, right
    // and bottom edges excluded; a widget that moved away loses it. This needs a finished layout.
    if (x <= px && px < x + w && y <= py && py < y + h) input_ctl_down(&s.input, 1, px, py);
}

u64 tk_pending_press() {
    return g_pending_press;
}

i64 tk_content_root() {
    return node_of(scene_root(scene()));
}

i64 tk_row(i64 parent) {
    return node_of(
        scene_add_box(scene(), sid(parent), 0, FLEX_ROW, FLEX_JUSTIFY_START, FLEX_ALIGN_CENTRE));
}

i64 tk_spacer(i64 parent, u64 w, u64 h) {
    const u64 n = scene_add(scene(), sid(parent), static_cast<std::int32_t>(SCENE_BOX));
    if (n == SCENE_NONE) return TK_NONE;
    scene_set_pref_size(scene(), n, static_cast<double>(w), static_cast<double>(h));
    return node_of(n);
}

i64 tk_separator(i64 parent) {
    const i64 n = add_control(parent, 15, nullptr);
    if (n < 0) return TK_NONE;
    // A line of height 1; the width is left at 0 for the parent to stretch, as the root column
    // does.
    scene_set_pref_size(scene(), sid(n), 0, 1);
    return n;
}

i64 tk_text_line(i64 parent, const char* text) {
    const u64 n = scene_add(scene(), sid(parent), static_cast<std::int32_t>(SCENE_TEXT));
    if (n == SCENE_NONE) return TK_NONE;
    if (text != nullptr) scene_set_text(scene(), n, text, text_len(text));
    scene_set_pref_size(scene(), n, 0, 24);
    return node_of(n);
}

i64 tk_button(i64 parent, const char* text, u64 id) {
    const i64 n = add_control(parent, 2, text);
    if (n < 0) return TK_NONE;
    // Ids are stored in 32 bits, so wider ones lose their upper part. Id 0 means "none" to the
    // lookups below.
    scene_set_id(scene(), sid(n), static_cast<std::int32_t>(id));
    return n;
}

i64 tk_default_button(i64 parent, const char* text, u64 id) {
    const i64 n = tk_button(parent, text, id);
    if (n < 0) return TK_NONE;
    TkState& s = *tk_state();
    // The checked flag marks the button as the default; the style rule below gives its text the
    // colour that goes with the accent fill.
    node_set_checked(scene_ui(&s.scene, sid(n)), true);
    // The rule selects by id, so another widget with the same id would match it too.
    const Selector sel = style_sel_id(static_cast<std::int32_t>(id));
    Style style;
    style_init(&style);
    style_with_text_colour(&style, &style, style_palette(UI_PAL_TEXT_ON_ACCENT));
    style_sheet_add_style(&s.sheet, &sel, &style);
    // When the list is full the button still works and keeps its style, but tk_focus_ring_has does
    // not report it.
    if (s.focus_ring_count < TK_FOCUS_RING_MAX) s.focus_ring[s.focus_ring_count++] = id;
    return n;
}

i64 tk_icon_button(i64 parent, std::uint32_t code_point, const char* text, u64 id) {
    const i64 n = tk_button(parent, text, id);
    if (n < 0) return TK_NONE;
    // The value field carries the code point to tk_paint_icon_button.
    node_set_value(scene_ui(scene(), sid(n)), code_point);
    scene_set_paint_cb(scene(), sid(n), 0, &g_icon_cb);
    return n;
}

void tk_set_size(i64 node, u64 w, u64 h) {
    scene_set_pref_size(scene(), sid(node), static_cast<double>(w), static_cast<double>(h));
}

void tk_set_gap(i64 node, u64 g) {
    scene_set_gap(scene(), sid(node), static_cast<i64>(g), static_cast<i64>(g));
}

void tk_set_padding(i64 node, u64 p) {
    const i64 v = static_cast<i64>(p);
    scene_set_padding(scene(), sid(node), v, v, v, v);
}

void tk_set_grow(i64 node, u64 n) {
    // Growth is passed as a fraction over 1000, so n = 2 becomes 2000/1000. With the basis at 0,
    // space is shared by growth alone: siblings with 1 and 3 split 400 into 100 and 300.
    scene_set_grow(scene(), sid(node), static_cast<i64>(num_wrap_mul(n, 1000)), 1000);
    scene_set_basis(scene(), sid(node), 0);
}

i64 tk_node_of_widget(u64 id) {
    if (id == 0) return TK_NONE;
    return node_of(scene_find_id(scene(), static_cast<std::int32_t>(id)));
}

void tk_focus_widget(u64 id) {
    const i64 n = tk_node_of_widget(id);
    // An unknown id changes nothing and leaves the present focus alone.
    if (n < 0) return;
    SceneInput* in = tk_input();
    input_ctl_apply(in, input_set_focus(&in->input, n));
    tk_request_repaint();
}

u64 tk_focused_widget() {
    const u64 f = input_ctl_focused(tk_input());
    // The focused index is checked against the scene before its id is read; no focus, a stale node
    // and a node without an id all give 0.
    if (f == SCENE_NONE || !scene_valid(scene(), f)) return 0;
    const std::int32_t id = scene_id(scene(), f);
    return id != 0 ? static_cast<std::uint32_t>(id) : 0;
}

u64 tk_node_x(i64 node) {
    return coord(scene_x(scene(), sid(node)));
}
u64 tk_node_y(i64 node) {
    return coord(scene_y(scene(), sid(node)));
}
// Width and height, unlike the coordinates, have no off-screen value.
u64 tk_node_w(i64 node) {
    return num_f64_to_u64(scene_w(scene(), sid(node)));
}
u64 tk_node_h(i64 node) {
    return num_f64_to_u64(scene_h(scene(), sid(node)));
}

bool tk_node_offscreen(const UiNode* node) {
    return node->x < 0 || node->y < 0;
}

bool tk_focus_ring_has(u64 id) {
    const TkState& s = *tk_state();
    // The list is emptied at the start of each rebuild, so it holds default buttons of the current
    // build only.
    for (u64 i = 0; i < s.focus_ring_count; ++i)
        if (s.focus_ring[i] == id) return true;
    return false;
}

void tk_paint_icon_button(u64, UiContext* ctx, UiNode* node) {
    if (tk_node_offscreen(node)) return;
    // The text stays on the node (for accessibility) but is not drawn.
    UiNode plain = *node;
    // Changed on a copy, so the real node keeps its text while the ordinary painter draws just the
    // button's body.
    plain.text_len = 0;
    tk_services()->paint_node(ctx, &plain);
    // The glyph is 18 dp, cut to the shorter side and centred: at scale 2 in a 40 by 30 node, 36
    // becomes 30, placed 5 from the left and 0 from the top.
    double size = tk_scaled_f(18);
    if (size > node->w) size = node->w;
    if (size > node->h) size = node->h;
    const std::uint32_t colour =
        tk_palette_word(node_is_disabled(node) ? UI_PAL_TEXT_DISABLED : UI_PAL_TEXT);
    tk_draw_icon_glyph(static_cast<std::uint32_t>(node->value), node->x + (node->w - size) / 2,
                       node->y + (node->h - size) / 2, size, colour);
}

void tk_build_reset_state() {
    g_pending_press = 0;
}
