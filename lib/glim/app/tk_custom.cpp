// App-drawn nodes and buttons, and the unattached switch, segment, menu-item and panel
// painters.
#include "lib/glim/app/tk_custom.h"

#include <cmath>

#include "lib/base/num.h"
#include "lib/glim/app/tk.h"
#include "lib/glim/app/tk_build.h"
#include "lib/glim/app/tk_colour.h"
#include "lib/glim/app/tk_draw.h"
#include "lib/glim/app/tk_peers.h"
#include "lib/glim/canvas/shape.h"
#include "lib/glim/scene/style_sheet.h"
#include "lib/glim/ui_records/style.h"
#include "lib/wlib/wlib_text.h"

namespace {

using u64 = std::uint64_t;
using i64 = std::int64_t;

// What the button code keeps between calls: the single closure shared by all app buttons, and a
// stamp for each rule set. The two stamps are separate because a plain app button adds only the
// first set while a tile button needs both.
struct Process {
    TkAppPaint* app_paint = nullptr;
    // Rebuild count + 1 of the rebuild that last added each class's rules.
    u64 app_stamp = 0;
    u64 tile_stamp = 0;
};
Process g_p;

void custom_cb_fn(u64 user, UiContext* ctx, UiNode* node, ScenePaintCb*) {
    tk_paint_custom(user, ctx, node);
}
// One object serves every custom node, so it carries no closure; tk_paint_custom finds that from
// the node's index. It has static storage because the scene is given its address.
ScenePaintCb g_custom_cb{custom_cb_fn};
void app_cb_fn(u64 user, UiContext* ctx, UiNode* node, ScenePaintCb*) {
    tk_paint_app_button(user, ctx, node);
}
ScenePaintCb g_app_cb{app_cb_fn};

Scene* scene() {
    return tk_scene();
}

// Callers hold signed handles where a negative one means none; the scene uses SCENE_NONE for that.
u64 sid(i64 n) {
    return n < 0 ? SCENE_NONE : static_cast<u64>(n);
}

i64 ix(double v) {
    return num_f64_to_i64(v);
}

u64 text_len(const char* text) {
    u64 n = 0;
    if (text != nullptr)
        while (text[n] != 0) ++n;
    return n;
}

void add_rule(std::int32_t cls, std::int32_t state, const Style& style) {
    Selector sel = style_sel_class(cls);
    // 255 stands for no particular state: the selector is then left as the bare class.
    if (state != 255) sel = style_sel_with_state(sel, state);
    style_sheet_add_style(tk_style_sheet(), &sel, &style);
}

void app_rules() {
    // The 1 is added so that a rebuild count of 0 differs from the initial stamp of 0. Without it
    // the rules would be skipped on the first build.
    const u64 stamp = tk_state()->rebuild_count + 1;
    if (g_p.app_stamp == stamp) return;
    g_p.app_stamp = stamp;
    Style any, hover, pressed;
    style_init(&any);
    // Background and text colour are both set to none, which leaves the resting look to the
    // application's closure.
    style_with_bg(&any, &any, style_none());
    style_with_text_colour(&any, &any, style_none());
    add_rule(TK_CLASS_APP_BUTTON, 255, any);
    style_init(&hover);
    style_with_bg(&hover, &hover, style_palette(UI_PAL_CONTROL_HOVER));
    add_rule(TK_CLASS_APP_BUTTON, UI_STATE_HOVER, hover);
    style_init(&pressed);
    style_with_bg(&pressed, &pressed, style_palette(UI_PAL_CONTROL_PRESSED));
    add_rule(TK_CLASS_APP_BUTTON, UI_STATE_PRESSED, pressed);
}

// Works like app_rules with its own stamp. Tile nodes carry both classes, and these rules are
// added after the app ones because tk_app_button has always run first.
void tile_rules() {
    const u64 stamp = tk_state()->rebuild_count + 1;
    if (g_p.tile_stamp == stamp) return;
    g_p.tile_stamp = stamp;
    Style any, hover, pressed;
    style_init(&any);
    style_with_border_width(&any, &any, 0);
    add_rule(TK_CLASS_TILE_BUTTON, 255, any);
    style_init(&hover);
    style_with_bg(&hover, &hover, style_palette(UI_PAL_CONTROL_HOVER));
    style_with_border_width(&hover, &hover, 0);
    add_rule(TK_CLASS_TILE_BUTTON, UI_STATE_HOVER, hover);
    style_init(&pressed);
    style_with_bg(&pressed, &pressed, style_palette(UI_PAL_CONTROL_PRESSED));
    style_with_border_width(&pressed, &pressed, 0);
    add_rule(TK_CLASS_TILE_BUTTON, UI_STATE_PRESSED, pressed);
}

double dp(double v) {
    return tk_scaled_f(v);
}

// Node text is counted rather than terminated, so it is copied to gain the NUL the drawing
// functions need. Text that does not fit is cut to capacity - 1 bytes, null text gives an empty
// string, and capacity must be at least 1.
const char* node_text(const UiNode* node, char* buffer, u64 capacity) {
    u64 n = node->text != nullptr ? node->text_len : 0;
    if (n >= capacity) n = capacity - 1;
    for (u64 i = 0; i < n; ++i) buffer[i] = node->text[i];
    buffer[n] = 0;
    return buffer;
}

}  // namespace

i64 tk_custom(i64 parent, u64 id, u64 width_dp, u64 height_dp, TkCustomPaint* paint) {
    const u64 n = scene_add(scene(), sid(parent), static_cast<std::int32_t>(SCENE_CONTROL));
    if (n == SCENE_NONE) return TK_NONE;
    scene_set_ui_kind(scene(), n, 1);
    scene_set_pref_size(scene(), n, static_cast<double>(width_dp), static_cast<double>(height_dp));
    scene_set_id(scene(), n, static_cast<std::int32_t>(id));
    scene_set_paint_cb(scene(), n, 0, &g_custom_cb);
    TkToggles& tg = tk_state()->toggles;
    if (tg.custom_count < TK_CUSTOM_NODES) {
        // Node and closure go to the same position of two parallel arrays; tk_paint_custom
        // searches the first and reads the second.
        tg.custom_node[tg.custom_count] = static_cast<i64>(n);
        tg.custom_paint[tg.custom_count] = paint;
        ++tg.custom_count;
    }
    return static_cast<i64>(n);
}

void tk_paint_custom(u64, UiContext*, UiNode* node) {
    if (tk_node_offscreen(node)) return;
    const u64 n = scene_index_of(scene(), node);
    if (n == SCENE_NONE) return;
    const TkToggles& tg = tk_state()->toggles;
    for (u64 i = 0; i < tg.custom_count && i < TK_CUSTOM_NODES; ++i) {
        if (tg.custom_node[i] != static_cast<i64>(n)) continue;
        TkCustomPaint* c = tg.custom_paint[i];
        // A node registered with a null closure is allowed and simply stays blank.
        if (c != nullptr && c->fn != nullptr)
            c->fn(ix(node->x), ix(node->y), ix(node->w), ix(node->h), c);
        return;
    }
}

i64 tk_app_button(i64 parent, u64 id, const char* text, u64 w, u64 h, u64 arg, TkAppPaint* paint) {
    // The text and id swap places here, since tk_button takes the text first.
    const i64 n = tk_button(parent, text, id);
    if (n < 0) return TK_NONE;
    tk_set_size(n, w, h);
    scene_set_paint_cb(scene(), sid(n), arg, &g_app_cb);
    scene_add_class(scene(), sid(n), TK_CLASS_APP_BUTTON);
    // This replaces the closure for the buttons already built too, so one closure must serve them
    // all and tell them apart by arg. Passing null leaves every app button without its own
    // painting.
    g_p.app_paint = paint;
    app_rules();
    return n;
}

i64 tk_tile_button(i64 parent, u64 id, const char* text, u64 w, u64 h, u64 arg, TkAppPaint* paint) {
    const i64 n = tk_app_button(parent, id, text, w, h, arg, paint);
    if (n < 0) return TK_NONE;
    scene_add_class(scene(), sid(n), TK_CLASS_TILE_BUTTON);
    tile_rules();
    return n;
}

// The bits add up: a node both hovered and focused gives 2 + 8 = 10.
u64 tk_paint_state(const UiNode* node) {
    u64 state = 0;
    if (node_is_hover(node)) state |= TK_PAINT_HOVER;
    if (node_is_pressed(node)) state |= TK_PAINT_PRESSED;
    if (node_is_focused(node)) state |= TK_PAINT_FOCUSED;
    return state;
}

void tk_paint_app_button(u64 user, UiContext*, UiNode* node) {
    if (tk_node_offscreen(node)) return;
    TkAppPaint* c = g_p.app_paint;
    if (c == nullptr || c->fn == nullptr) return;
    c->fn(user, ix(node->x), ix(node->y), ix(node->w), ix(node->h), tk_paint_state(node), c);
}

void tk_paint_switch(u64 user, UiContext*, UiNode* node) {
    if (tk_node_offscreen(node)) return;
    const double x = node->x, y = node->y, w = node->w, h = node->h;
    tk_fill_rect_role(x, y, w, h, 6);
    const double tw = dp(36), th = dp(18);
    // The track starts 40 dp from the right edge and is 36 dp wide, which leaves a 4 dp margin. At
    // scale 1 and w = 200 it runs from 160 to 196. A node narrower than 40 dp has it start at the
    // left edge instead.
    const double tx = x + (w - dp(40) > 0 ? w - dp(40) : 0), ty = y + (h - th) / 2;
    const bool on = node->value != 0;
    if (on) {
        tk_fill_rrect_role(tx, ty, tw, th, dp(9), 2);
    } else {
        // The off track is a border-coloured shape with a panel-coloured one set 1 pixel inside
        // it, so what remains visible is a thin ring.
        tk_fill_rrect_role(tx, ty, tw, th, dp(9), 1);
        tk_fill_rrect_role(tx + 1, ty + 1, tw - 2, th - 2, dp(9) - 1, 6);
    }
    // The 10 dp knob with 4 dp above and below fills the 18 dp track height exactly. It sits 4 dp
    // from the left end when off and 4 dp from the right end when on.
    const double k = dp(10);
    if (on)
        tk_fill_rgb(tx + tw - dp(4) - k, ty + dp(4), k, k, k / 2, 0xFFFFFF);
    else
        tk_fill_rrect_role(tx + dp(4), ty + dp(4), k, k, k / 2, 5);
    if (node_is_focused(node)) tk_stroke_rrect_role(tx - 2, ty - 2, tw + 4, th + 4, dp(9) + 2, 2);
    char label[TK_WRAP_INPUT + 1];
    node_text(node, label, sizeof label);
    // The 52 dp taken off the width are the 4 dp on the left, the 40 dp kept for the track and a
    // gap of 8 dp.
    const double lx = x + dp(4), lw = w - dp(52) > 0 ? w - dp(52) : 0;
    const double base = y + h / 2 + dp(5);
    const u64 size = tk_scaled(13);
    if (user != 1) {
        tk_draw_text_role(lx, base, lw, label, size, false, 4);
        return;
    }
    char lines[TK_WRAP_LINES][TK_WRAP_ROW];
    const u64 n = tk_wrap_label(label, lw, lines);
    // Lines are 14 dp apart, so moving the first up by 7 dp for each extra line keeps the block
    // centred: three lines sit at -14, 0 and +14 dp. The test on n keeps the unsigned subtraction
    // from wrapping when the label is empty.
    const double first = base - static_cast<double>(n > 0 ? n - 1 : 0) * dp(7);
    for (u64 i = 0; i < n; ++i)
        tk_draw_text_role(lx, first + static_cast<double>(i) * dp(14), lw, lines[i], size, false,
                          4);
}

u64 tk_wrap_label(const char* text, double width, char out[TK_WRAP_LINES][TK_WRAP_ROW]) {
    // Every row is emptied first, so the rows beyond the returned count are still valid strings.
    for (u64 i = 0; i < TK_WRAP_LINES; ++i) out[i][0] = 0;
    u64 n = text_len(text);
    if (n > TK_WRAP_INPUT) n = TK_WRAP_INPUT;
    const u64 size = tk_scaled(13);
    u64 at = 0, lines = 0;
    while (at < n && lines < TK_WRAP_LINES) {
        const char* rest = text + at;
        const u64 left = n - at;
        u64 take = left, skip = left;
        // The last permitted line is never broken: it takes all that remains, and the painter cuts
        // it at the width.
        if (lines + 1 < TK_WRAP_LINES &&
            static_cast<double>(wlib_text_width(0, size, rest, left)) > width) {
            // The last blank before which the text fits, else the first blank (or the end).
            u64 best = left, first = left;
            // Here left doubles as "none found". In "open all files", if "open all" fits, best is
            // 8 and the next line starts at 9 with "files". If no blank comes soon enough, the
            // first one is used and the line is too wide; with no blank at all, the rest stays on
            // one line.
            for (u64 i = 0; i < left; ++i) {
                if (rest[i] != ' ') continue;
                if (first == left) first = i;
                if (static_cast<double>(wlib_text_width(0, size, rest, i)) <= width) best = i;
            }
            take = best != left ? best : first;
            // The blank at the break is stepped over, so the next line does not begin with it.
            skip = take < left ? take + 1 : take;
        }
        // Every line, the last included, keeps at most 79 bytes.
        const u64 keep = take < TK_WRAP_ROW - 1 ? take : TK_WRAP_ROW - 1;
        for (u64 i = 0; i < keep; ++i) out[lines][i] = rest[i];
        out[lines][keep] = 0;
        ++lines;
        // Moves on by the length chosen for the line, not by the bytes kept, so anything past the
        // 79th byte is dropped rather than carried to the next line.
        at += skip;
    }
    return lines;
}

void tk_paint_segment(u64 user, UiContext*, UiNode* node) {
    if (tk_node_offscreen(node)) return;
    const double x = node->x, y = node->y, w = node->w, h = node->h, r = dp(6);
    // User word 0x0202 is segment 2 while 2 is selected, so it is drawn as selected; 0x0102 is
    // segment 2 while 1 is selected, so it is not.
    const bool selected = (user & 0xFF) == ((user >> 8) & 0xFF);
    if (selected) {
        tk_fill_rrect_role(x, y, w, h, r, 2);
    } else {
        tk_fill_rrect_role(x, y, w, h, r, 0);
        tk_stroke_rrect_role(x, y, w, h, r, 1);
        if (node_is_hover(node)) tk_fill_rgba(x, y, w, h, r, 0xFFFFFF, 30);
    }
    if (node_is_focused(node)) tk_stroke_rrect_role(x - 2, y - 2, w + 4, h + 4, r + 1, 2);
    char label[256];
    node_text(node, label, sizeof label);
    const u64 size = tk_scaled(13);
    // Measured in the bold face when selected, because that is how it is drawn below; otherwise
    // the label would sit off centre.
    const double tw =
        static_cast<double>(wlib_text_width(selected ? 3 : 0, size, label, text_len(label)));
    // A label 40 wide in a segment of 100 starts 30 in. One that is too wide starts at the left
    // edge, so that its beginning stays readable.
    const double lx = tw < w ? x + (w - tw) / 2 : x;
    tk_draw_text_role(lx, y + h / 2 + dp(5), w, label, size, selected, selected ? 7 : 4);
}

void tk_paint_menu_item(u64, UiContext*, UiNode* node) {
    if (tk_node_offscreen(node)) return;
    // The node itself is painted by the scene; the icon goes on it. No labels are ever
    // registered for menu items, so the label column stays empty.
    const double size = dp(18);
    const std::uint32_t colour =
        tk_palette_word(node_is_disabled(node) ? UI_PAL_TEXT_DISABLED : UI_PAL_TEXT);
    // The y passed is the top of a centred 18 dp box; tk_draw_icon_glyph derives the baseline from
    // it. A node value that is not a three-byte code point draws nothing.
    tk_draw_icon_glyph(static_cast<std::uint32_t>(node->value), node->x + dp(8),
                       node->y + (node->h - size) / 2, size, colour);
}

void tk_paint_panel(u64, UiContext* ctx, UiNode* node) {
    if (tk_node_offscreen(node)) return;
    // Draws through the painter of the context it is given, unlike the role helpers, which fetch
    // the host's. The outline comes second so that the fill does not cover it.
    shape_fill_rrect(ctx->painter, tk_palette_word(UI_PAL_SURFACE), node->x, node->y, node->w,
                     node->h, tk_panel_radius());
    shape_stroke_rrect(ctx->painter, tk_palette_word(UI_PAL_BORDER), node->x, node->y, node->w,
                       node->h, tk_panel_radius(), 1);
}

void tk_custom_reset_state() {
    // With the stamps back at 0 the next button adds its rules again, and with the closure null
    // app buttons paint nothing of their own until one is registered.
    g_p = Process{};
}
