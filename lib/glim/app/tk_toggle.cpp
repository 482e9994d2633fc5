// Toggle registry and slider labels.
#include "lib/glim/app/tk_toggle.h"

#include "lib/glim/app/glimapp.h"
#include "lib/glim/app/tk.h"
#include "lib/glim/app/tk_build.h"
#include "lib/glim/app/tk_colour.h"
#include "lib/glim/app/tk_draw.h"
#include "lib/glim/app/tk_peers.h"
#include "lib/wlib/display.h"
#include "lib/wlib/wlib_text.h"

namespace {

using u64 = std::uint64_t;
using i64 = std::int64_t;

// One buffer serves each call of tk_slider_label, so a returned text must be used or copied before
// the next one is asked for.
char g_label[32];

TkToggles& tg() {
    return tk_state()->toggles;
}

// A negative index, or one that scene_valid rejects, gives null, so callers handle a widget
// without a node by a single test.
UiNode* built(i64 node) {
    Scene* sc = tk_scene();
    if (node < 0 || !scene_valid(sc, static_cast<u64>(node))) return nullptr;
    return scene_ui(sc, static_cast<u64>(node));
}

// Any value but 0 sets the checked flag, so a slider at 1 counts as checked just like a ticked
// box.
void show(i64 node, i64 value) {
    UiNode* u = built(node);
    if (u == nullptr) return;
    node_set_value(u, value);
    node_set_checked(u, value != 0);
}

}  // namespace

i64 tk_toggle_bind(u64 id, i64 node) {
    if (id == 0) return TK_NONE;
    TkToggles& t = tg();
    i64 i = tk_toggle_find(id);
    if (i < 0) {
        if (t.count >= TK_TOGGLES) return TK_NONE;
        i = static_cast<i64>(t.count++);
        TkToggle& e = t.toggle[i];
        e.id = id;
        const UiNode* u = built(node);
        // A first binding takes the node's value as the starting point, so tk_toggles_changed does
        // not report it as a change.
        e.value = u != nullptr ? u->value : 0;
    } else {
        show(node, t.toggle[i].value);
    }
    t.toggle[i].node = built(node) != nullptr ? node : TK_NONE;
    return i;
}

i64 tk_toggle_find(u64 id) {
    const TkToggles& t = tg();
    if (id == 0) return TK_NONE;
    for (u64 i = 0; i < t.count && i < TK_TOGGLES; ++i)
        if (t.toggle[i].id == id) return static_cast<i64>(i);
    return TK_NONE;
}

i64 tk_toggle_value(u64 id) {
    const i64 i = tk_toggle_find(id);
    return i < 0 ? 0 : tg().toggle[i].value;
}

i64 tk_toggle_set(u64 id, i64 value) {
    const i64 i = tk_toggle_find(id);
    if (i < 0) return TK_NONE;
    TkToggle& e = tg().toggle[i];
    // The stored value and the node's value are set together; otherwise the next
    // tk_toggles_changed would see a difference and report this call as a user's change.
    e.value = value;
    show(e.node, value);
    tk_request_rebuild();
    return 0;
}

u64 tk_toggles_changed() {
    TkToggles& t = tg();
    u64 changed = 0;
    for (u64 i = 0; i < t.count && i < TK_TOGGLES; ++i) {
        TkToggle& e = t.toggle[i];
        const UiNode* u = built(e.node);
        // Storing the node's value makes each change count once. If several toggles differ in one
        // pass, all are stored but only the id of the last one in registry order is returned; 0
        // means no change.
        if (u == nullptr || u->value == e.value) continue;
        e.value = u->value;
        changed = e.id;
    }
    return changed;
}

i64 tk_slider_label_add(u64 id, i64 at_0, i64 at_1000, bool percent) {
    TkToggles& t = tg();
    // Ids are not compared with earlier entries, so adding one twice makes two labels.
    if (id == 0 || t.slider_count >= TK_SLIDER_LABELS) return TK_NONE;
    TkSliderLabel& e = t.slider[t.slider_count];
    e.id = id;
    e.at_0 = at_0;
    e.at_1000 = at_1000;
    e.percent = percent ? 1 : 0;
    return static_cast<i64>(t.slider_count++);
}

const char* tk_slider_label(u64 i) {
    const TkToggles& t = tg();
    g_label[0] = 0;
    if (i >= t.slider_count || i >= TK_SLIDER_LABELS) return g_label;
    const TkSliderLabel& e = t.slider[i];
    // An id that is not a registered toggle reads as 0, so its label shows at_0.
    i64 v = tk_toggle_value(e.id);
    if (v < 0) v = 0;
    // Done in 128 bits: the range and the value come from the application.
    const __int128 span = static_cast<__int128>(e.at_1000) - e.at_0;
    // Adding 500 before the division rounds a rising range to the nearest whole: with at_0 10,
    // at_1000 20 and v 250 it is (2500 + 500) / 1000 + 10 = 13.
    __int128 q = (static_cast<__int128>(v) * span + 500) / 1000 + e.at_0;
    char digits[48];
    u64 n = 0, p = 0;
    const bool negative = q < 0;
    if (negative) q = -q;
    do {
        // Digits come out lowest first and are copied backwards below; 48 places are enough for
        // the 39 digits of a 128-bit number.
        digits[n++] = static_cast<char>('0' + static_cast<int>(q % 10));
        q /= 10;
    } while (q != 0 && n < sizeof digits);
    if (negative) g_label[p++] = '-';
    while (n > 0 && p + 3 < sizeof g_label) g_label[p++] = digits[--n];
    // The copy stops at index 29 at the latest, which leaves room for the space, the percent sign
    // and the final zero in 32 bytes.
    if (e.percent != 0) {
        g_label[p++] = ' ';
        g_label[p++] = '%';
    }
    g_label[p] = 0;
    return g_label;
}

void tk_draw_slider_labels() {
    const TkToggles& t = tg();
    const double row = tk_scaled_f(24);
    const u64 line = wlib_line_height(display_font_px());
    for (u64 i = 0; i < t.slider_count && i < TK_SLIDER_LABELS; ++i) {
        const i64 n = tk_node_of_widget(t.slider[i].id);
        if (n < 0 || tk_node_w(n) == 0) continue;
        const double nx = static_cast<double>(tk_node_x(n)), ny = static_cast<double>(tk_node_y(n));
        const double nw = static_cast<double>(tk_node_w(n)), nh = static_cast<double>(tk_node_h(n));
        const double x = nx + nw + tk_scaled_f(12);
        // The 24 dp text row is centred on the node: a node 40 high moves it down by 8, one 16
        // high moves it up by 4 at scale 1. When moving up would pass the canvas top, it stays at
        // the node's own top.
        double y = ny;
        if (nh > row)
            y = ny + (nh - row) / 2;
        else if (ny >= (row - nh) / 2)
            y = ny - (row - nh) / 2;
        const char* text = tk_slider_label(i);
        const u64 tw = tk_text_width(text, display_font_px());
        // The marked band is centred in the row too; the comparison keeps the unsigned subtraction
        // from wrapping when the font is taller than the row.
        const u64 band = line + 2;
        const double my =
            band < tk_scaled(24) ? y + static_cast<double>(tk_scaled(24) - band) / 2 : y;
        glimapp_mark_text(static_cast<u64>(x), static_cast<u64>(my), tw, band);
        tk_draw_role_text(x, y, static_cast<double>(tw) + tk_scaled_f(8), text,
                          UI_PAL_TEXT_SECONDARY);
    }
}
