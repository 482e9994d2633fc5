/*
 * Draws the boxes that hold content, with their titles, labels and marks. Style defaults are
 * filled in first because the box painter reads them; the node's box follows, then the parts on
 * top of it, and the focus ring last where a painter has one. Labels, titles, the tab's bar and
 * the separator's line are temporary nodes sent through the shared painters. A part drawn as a box
 * needs the context's skip_box flag cleared beforehand.
 */
#include "lib/glim/scene/ui_paint_panel.h"

#include "lib/glim/canvas/glass.h"
#include "lib/glim/canvas/shape.h"
#include "lib/glim/scene/ui_paint.h"
#include "lib/glim/scene/ui_paint_control.h"
#include "lib/glim/text/text_measure.h"

namespace {

double px(const UiContext* ctx, std::int64_t v) {
    return ui_ctx_px_f64(ctx, v);
}

std::uint32_t pal(const UiContext* ctx, std::uint32_t i) {
    return ui_theme_colour(ctx->theme, i);
}

// Clamps before the cast to the 16-bit dp fields of a style, as the cast alone would wrap: 65536
// would become 0 and -1 would become 65535.
std::uint16_t metric_dp(const UiContext* ctx, std::uint32_t i) {
    const std::int64_t v = ctx->theme->metrics[i];
    return static_cast<std::uint16_t>(v < 0 ? 0 : v > 0xFFFF ? 0xFFFF : v);
}

// Writes the defaults the style does not give into the node's base style.
void default_bg(UiNode* node, StyleValue bg) {
    Style* st = &node->style.base;
    if (!(st->mask & STYLE_BG)) style_with_bg(st, st, bg);
}

void default_border(UiContext* ctx, UiNode* node) {
    Style* st = &node->style.base;
    if (!(st->mask & STYLE_BORDER_COLOUR))
        style_with_border(st, st, style_palette(UI_PAL_BORDER), metric_dp(ctx, 4));
}

void default_radius(UiNode* node, std::uint16_t r) {
    Style* st = &node->style.base;
    if (!(st->mask & STYLE_RADIUS)) style_with_radius(st, st, r);
}

// Clears the flag only after the node's own box has used it. Left set, it would also suppress the
// tab's bar and the separator's line, which are boxes too.
void own_box(UiContext* ctx, UiNode* node) {
    ui_paint_box(ctx, node);
    ctx->skip_box = 0;
}

}  // namespace

StyleValue ui_badge_bg(std::int64_t tone) {
    switch (tone) {
        case 1:
            return style_palette(UI_PAL_ACCENT);
        case 2:
            return style_palette(UI_PAL_DANGER);
        case 3:
            return style_palette(UI_PAL_WARNING);
        case 4:
            return style_palette(UI_PAL_SUCCESS);
        default:
            return style_palette(UI_PAL_CONTROL);
    }
}

StyleValue ui_badge_fg(std::int64_t tone) {
    return style_palette(tone != 0 ? UI_PAL_TEXT_ON_ACCENT : UI_PAL_TEXT);
}

bool ui_paint_extra_kind(UiContext* ctx, UiNode* node) {
    switch (node->kind) {
        case 10:
            ui_paint_field_box(ctx, node);
            return true;
        case 17:
            ui_paint_field_box_b(ctx, node);
            return true;
        case 18:
            ui_paint_field_box_c(ctx, node);
            return true;
        case 20:
            ui_paint_titled_panel(ctx, node);
            return true;
        case 21:
            ui_paint_badge(ctx, node);
            return true;
        default:
            return false;
    }
}

void ui_paint_dropdown(UiContext* ctx, UiNode* node) {
    default_border(ctx, node);
    own_box(ctx, node);
    // The arrow is placed from the right edge and the label gets the rest: with w 200, pi 10, c 12
    // and a gap of 8, cx is x + 178 and the label is 178 - 10 - 8 = 160 wide.
    const double c = px(ctx, 12), pi = px(ctx, ctx->theme->metrics[11]);
    const double cx = node->x + node->w - pi - c;
    // Centres a mark half as high as c: with h 32 and c 12 it starts at y + 13 and leaves 13
    // below.
    const double cy = node->y + (node->h - c * 0.5) / 2;
    shape_triangle_down(ctx->painter, ui_state_text_colour(ctx, node, false), cx, cy, c);
    const double lx = node->x + pi;
    ui_paint_side_label(ctx, node, lx, cx - lx - px(ctx, ctx->theme->metrics[8]));
    ui_paint_focus(ctx, node);
}

void ui_paint_field_box(UiContext* ctx, UiNode* node) {
    default_bg(node, style_palette(UI_PAL_FIELD));
    default_border(ctx, node);
    default_radius(node, metric_dp(ctx, 3));
    ui_paint_box(ctx, node);
    ui_paint_focus(ctx, node);
}

void ui_paint_field_box_b(UiContext* ctx, UiNode* node) {
    ui_paint_field_box(ctx, node);
}

void ui_paint_field_box_c(UiContext* ctx, UiNode* node) {
    ui_paint_field_box(ctx, node);
}

void ui_paint_tab(UiContext* ctx, UiNode* node) {
    const bool checked = node_is_checked(node);
    const bool disabled = node_is_disabled(node);
    Style* st = &node->style.base;
    // Writing a default sets the bit tested here, so the choice is made once per style: a node
    // whose checked flag changes needs a fresh style to get the other default.
    if (!(st->mask & STYLE_BG)) {
        if (checked) {
            style_with_bg(st, st, style_palette(UI_PAL_SURFACE));
        } else {
            style_with_bg(st, st, style_none());
            StateStyle hover;
            style_state_init(&hover);
            style_state_with_bg(&hover, &hover, style_palette(UI_PAL_CONTROL_HOVER));
            style_set_state_slot(&node->style, UI_STATE_HOVER, &hover);
        }
    }
    own_box(ctx, node);
    if (checked) {
        // The bar lies inside the bottom edge, inset at both ends: w 100 and i 8 give 84. Its 1 dp
        // radius is half its 2 dp height, so the ends are round.
        const double hb = px(ctx, 2), i = px(ctx, ctx->theme->metrics[8]);
        UiNode bar;
        ui_temp_node(&bar, ctx, node, 0, style_palette(disabled ? UI_PAL_TRACK : UI_PAL_ACCENT),
                     true, node->x + i, node->y + node->h - hb, node->w - 2 * i, hb, 1);
        ui_paint_box(ctx, &bar);
    }
    const double p = px(ctx, ctx->theme->metrics[11]);
    UiNode label;
    // A separate node keeps the label's padding, alignment and colour out of the tab's own style.
    // The icon fields are copied one by one, so a new one must be added here too.
    node_init(&label, 1);
    node_set_rect(&label, node->x + p, node->y, node->w - 2 * p, node->h);
    node_set_text(&label, node->text, node->text_len);
    label.icon = node->icon;
    label.icon_kind = node->icon_kind;
    label.icon_place = node->icon_place;
    label.icon_w = node->icon_w;
    label.icon_h = node->icon_h;
    label.icon_gap = node->icon_gap;
    label.icon_tint = node->icon_tint;
    Style* ls = &label.style.base;
    style_with_align(ls, ls, 1);
    style_with_padding(ls, ls, 0, 0);
    if (!checked && !disabled) style_with_text_colour(ls, ls, style_palette(UI_PAL_TEXT_SECONDARY));
    // The label keeps the tab's other state flags, but focus is dropped because the ring is drawn
    // around the whole tab below.
    node_set_flags(&label, node_flags_of(node) & ~NODE_FOCUSED);
    ui_paint_icon(ctx, &label);
    ui_paint_text(ctx, &label);
    ui_paint_focus(ctx, node);
}

void ui_paint_separator(UiContext* ctx, UiNode* node) {
    // Comes first so that the line lies on top and is not skipped; with h 9 and one 1 the line is
    // at y + 8.
    own_box(ctx, node);
    const double one = px(ctx, 1);
    UiNode line;
    ui_temp_node(&line, ctx, node, 0, style_palette(UI_PAL_TRACK), true, node->x,
                 node->y + node->h - one, node->w, one, 0);
    ui_paint_box(ctx, &line);
}

void ui_paint_frame(UiContext* ctx, UiNode* node) {
    default_border(ctx, node);
    ui_paint_box(ctx, node);
}

void ui_paint_box_only(UiContext* ctx, UiNode* node) {
    ui_paint_box(ctx, node);
}

void ui_paint_group(UiContext* ctx, UiNode* node) {
    default_border(ctx, node);
    default_bg(node, style_none());
    ui_paint_box(ctx, node);
    if (node->text_len == 0) return;
    const Style* st = &node->style.base;
    const std::uint16_t size_dp = static_cast<std::uint16_t>(
        style_pick(st, STYLE_FONT_SIZE, st->font_size, metric_dp(ctx, 16)));
    const double size = px(ctx, size_dp);
    const double tw = text_measure_sized(
        ctx->painter, reinterpret_cast<const std::uint8_t*>(node->text), node->text_len, size);
    const double gap = px(ctx, ctx->theme->metrics[8]);
    const double tx = node->x + px(ctx, ctx->theme->metrics[9]);
    // default_bg has set the background bit by now, so style_is_colour is what tells a real fill
    // from none; without a fill the window colour is used.
    const std::uint32_t backing = (st->mask & STYLE_BG) && style_is_colour(st->bg)
                                      ? ui_ctx_colour(ctx, st->bg)
                                      : pal(ctx, UI_PAL_WINDOW);
    // Hides the border behind the title, half a gap beyond the text on either side: with tx 12, tw
    // 40 and gap 8 it spans 8 to 56. It must come after the box and before the title.
    shape_fill_rect(ctx->painter, backing, tx - gap / 2, node->y - 1, tw + gap, 3);
    // The title is drawn at the size it was measured at, so the strip fits it.
    UiNode title;
    node_init(&title, 1);
    // Centres the title on the top edge, half of it above the node; the 2 is slack beyond the
    // measured width.
    node_set_rect(&title, tx, node->y - size / 2, tw + 2, size);
    node_set_text(&title, node->text, node->text_len);
    Style* ts = &title.style.base;
    style_with_padding(ts, ts, 0, 0);
    style_with_text_colour(ts, ts, style_palette(UI_PAL_TEXT_SECONDARY));
    style_with_font(ts, ts, 0, size_dp);
    ui_paint_text(ctx, &title);
}

void ui_paint_titled_panel(UiContext* ctx, UiNode* node) {
    default_bg(node, style_palette(UI_PAL_SURFACE));
    default_border(ctx, node);
    default_radius(node, metric_dp(ctx, 1));
    ui_paint_box(ctx, node);
    if (node->text_len != 0) {
        const double ix = px(ctx, ctx->theme->metrics[9]), iy = px(ctx, ctx->theme->metrics[8]);
        // The colour is chosen here because the text line is a fresh node without the panel's
        // flags. The size 0 is ignored while with_size is false.
        ui_paint_text_line(
            ctx, node->text, node->text_len,
            style_palette(node_is_disabled(node) ? UI_PAL_TEXT_DISABLED : UI_PAL_TEXT), 0, false,
            node->x + ix, node->y + iy, node->w - 2 * ix, ui_title_height(ctx), 0);
    }
    ui_paint_focus(ctx, node);
}

void ui_paint_badge(UiContext* ctx, UiNode* node) {
    const std::int64_t tone = node->value;
    default_bg(node, ui_badge_bg(tone));
    default_radius(node, metric_dp(ctx, 2));
    ui_paint_box(ctx, node);
    if (node->text_len != 0)
        ui_paint_text_line(
            ctx, node->text, node->text_len,
            node_is_disabled(node) ? style_palette(UI_PAL_TEXT_DISABLED) : ui_badge_fg(tone), 1,
            true, node->x, node->y, node->w, node->h, metric_dp(ctx, 16));
}

void ui_paint_card(UiContext* ctx, UiNode* node) {
    default_bg(node, style_palette(UI_PAL_SURFACE));
    default_border(ctx, node);
    default_radius(node, metric_dp(ctx, 3));
    if (glass_quality(ctx) != 0) {
        // Frosted glass in cache slot 4 with the card's panel kind; a panel that could
        // not be drawn falls back to the plain box.
        const double r = px(ctx, ctx->theme->metrics[3]);
        // Drawn from the bottom up: shadow, glass, border. These use the radius r from metric 3;
        // the style completed above serves the plain box.
        ui_shadow(ctx, 2, node->x, node->y, node->w, node->h, r);
        if (glass_draw(ctx, 4, 0, node->x, node->y, node->w, node->h, r)) {
            shape_stroke_rrect(ctx->painter, pal(ctx, UI_PAL_BORDER), node->x, node->y, node->w,
                               node->h, r, px(ctx, 1));
            // own_box is not run on this path, so the flag is cleared by hand.
            ctx->skip_box = 0;
        } else {
            own_box(ctx, node);
        }
    } else {
        own_box(ctx, node);
    }
    const double i = px(ctx, ctx->theme->metrics[8]);
    const Style* st = &node->style.base;
    UiNode label;
    node_init(&label, 1);
    // The inset is already in the rectangle, so the padding is zeroed below; otherwise the text
    // could be inset twice.
    node_set_rect(&label, node->x + i, node->y, node->w - 2 * i, node->h);
    node_set_text(&label, node->text, node->text_len);
    Style* ls = &label.style.base;
    style_with_padding(ls, ls, 0, 0);
    style_with_font(ls, ls, 0,
                    static_cast<std::uint16_t>(style_pick(st, STYLE_FONT_SIZE, st->font_size, 12)));
    ui_paint_text(ctx, &label);
}

void ui_paint_text_line(UiContext* ctx, const char* text, std::uint64_t len, StyleValue colour,
                        std::uint8_t align, bool with_size, double x, double y, double w, double h,
                        std::uint16_t size) {
    if (len == 0) return;
    UiNode line;
    node_init(&line, 1);
    node_set_rect(&line, x, y, w, h);
    node_set_text(&line, text, len);
    Style* st = &line.style.base;
    style_with_padding(st, st, 0, 0);
    style_with_text_colour(st, st, colour);
    style_with_align(st, st, align);
    if (with_size) style_with_font(st, st, 0, size);
    ui_paint_text(ctx, &line);
}

// Gives the height of a titled panel's text line: with ascent 11, descent 3 and metric 7 at 4
// pixels it is 11 + 3 + 8 = 22.
double ui_title_height(UiContext* ctx) {
    const double size = px(ctx, ctx->theme->metrics[16]);
    return text_ascent_px(ctx->painter, size) + text_descent_px(ctx->painter, size) +
           2 * px(ctx, ctx->theme->metrics[7]);
}
