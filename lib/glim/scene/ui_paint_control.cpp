/*
 * Paints the widgets that consist of several parts. A node is offered to the extra kinds first,
 * then to the switch on kind numbers, and what remains goes to the generic node painter. The
 * composite painters lay down the node's own box, clear the skip-box flag, and then build
 * short-lived nodes on the stack that go through the ordinary box painter, adding dots and marks
 * directly. Animated values are read between ui_redraw_around and anim_scope_end. The slider and
 * scrollbar geometry is computed in separate functions, apart from the drawing.
 */
#include "lib/glim/scene/ui_paint_control.h"

#include <cmath>

#include "lib/base/num.h"
#include "lib/glim/canvas/shape.h"
#include "lib/glim/scene/anim.h"
#include "lib/glim/scene/ui_paint.h"
#include "lib/glim/scene/ui_paint_panel.h"

namespace {

double px(const UiContext* ctx, std::int64_t v) {
    return ui_ctx_px_f64(ctx, v);
}

std::uint32_t pal(const UiContext* ctx, std::uint32_t i) {
    return ui_theme_colour(ctx->theme, i);
}

// Clamped because style lengths here are 16 bits wide: a metric of 70000 becomes 65535 and -1
// becomes 0 instead of wrapping.
std::uint16_t metric_dp(const UiContext* ctx, std::uint32_t i) {
    const std::int64_t v = ctx->theme->metrics[i];
    return static_cast<std::uint16_t>(v < 0 ? 0 : v > 0xFFFF ? 0xFFFF : v);
}

// The node's own box, then the skip-box flag cleared for its sub-parts (the scene sets
// it around the whole node when the node's box went into a merged group).
void own_box(UiContext* ctx, UiNode* node) {
    // The flag still has to apply to this call, so the order of these two lines matters. Left set,
    // it would make ui_paint_box skip the parts painted later as well.
    ui_paint_box(ctx, node);
    ctx->skip_box = 0;
}

void add_border(UiNode* n, std::uint32_t palette, std::uint16_t width) {
    style_with_border(&n->style.base, &n->style.base, style_palette(palette), width);
}

std::int64_t value_per_mille(const UiNode* node) {
    const std::int64_t v = node->value;
    return v < 0 ? 0 : v > 1000 ? 1000 : v;
}

bool is_active(std::int32_t state) {
    return state == UI_STATE_HOVER || state == UI_STATE_PRESSED;
}

// Check box (radio = false) and radio button: box or circle, mark or dot, side label
// and focus ring.
void paint_indicator(UiContext* ctx, UiNode* node, bool radio) {
    const bool on = node->value != 0;
    const bool disabled = node_is_disabled(node);
    own_box(ctx, node);
    const double s = ui_indicator_size(ctx, node);
    const double bx = node->x, by = node->y + (node->h - s) / 2;
    // Opens the animation scope for the keyed values below; the matching anim_scope_end follows
    // once the mark is drawn.
    ui_redraw_around(ctx, node);
    // A disabled node heads for the field colour even when it is on, so the accent is reserved for
    // enabled ones.
    const std::uint32_t fill = ui_anim_colour(
        ctx, node, UI_ANIM_FILL, pal(ctx, on && !disabled ? UI_PAL_ACCENT : UI_PAL_FIELD), 150);
    const double p = anim_f64_keyed(ctx, node, UI_ANIM_PROGRESS, 150, on ? 1.0 : 0.0);

    const Style* st = &node->style.base;
    const std::uint16_t radius = radio
                                     ? static_cast<std::uint16_t>(style_pick(
                                           st, STYLE_FONT_SIZE, st->font_size, metric_dp(ctx, 16)))
                                     : metric_dp(ctx, 3);
    UiNode box;
    ui_temp_node(&box, ctx, node, 0, style_rgb(fill), true, bx, by, s, s, radius);
    // The border goes once the change to on is half done and comes back half way to off. A
    // disabled indicator keeps it throughout, since its fill stays in the field colour.
    if (p < 0.5 || disabled) add_border(&box, UI_PAL_BORDER, metric_dp(ctx, 4));
    ui_paint_box(ctx, &box);

    // After switching off, the mark is still drawn until its progress has run down to 0.01, so it
    // shrinks away instead of vanishing.
    if (on || p > 0.01) {
        const std::uint32_t c = ui_state_text_colour(ctx, node, !disabled);
        if (radio) {
            // The dot grows from its centre: with s 20 it is 8 px wide at full progress and 4 px
            // half way.
            const double d = s * 0.4 * p;
            shape_dot(ctx->painter, c, bx + (s - d) / 2, by + (s - d) / 2, d);
        } else {
            const double th = px(ctx, 2);
            // Value 2 shows a dash at full size at once; the check mark is the one that follows
            // the progress.
            if (node->value == 2 && on)
                shape_dash(ctx->painter, c, bx, by, s, th);
            else
                shape_check_mark_anim(ctx->painter, c, bx, by, s, th, p);
        }
    }
    anim_scope_end(ctx);
    // The label starts after the indicator and the theme's gap and takes the width left up to the
    // node's right edge.
    const double lx = bx + ui_after_indicator(ctx, node, s);
    ui_paint_side_label(ctx, node, lx, node->x + node->w - lx);
    ui_focus_ring(ctx, node, bx, by, s, s, radio ? s / 2 : px(ctx, ctx->theme->metrics[3]));
}

}  // namespace

void ui_paint_widget(UiContext* ctx, UiNode* node) {
    // The extra painter answers whether it handled the node; the rest of the chain runs only if it
    // did not.
    if (!ui_paint_extra_kind(ctx, node)) ui_paint_control(ctx, node);
}

void ui_paint_control(UiContext* ctx, UiNode* node) {
    if (!ui_paint_by_kind(ctx, node)) ui_paint_node(ctx, node);
}

// False means nothing has been painted, which lets ui_paint_control fall back to the generic
// painter. A new case must therefore paint the node completely before it returns true.
bool ui_paint_by_kind(UiContext* ctx, UiNode* node) {
    switch (node->kind) {
        case 3:
            ui_paint_switch(ctx, node);
            return true;
        case 4:
            ui_paint_checkbox(ctx, node);
            return true;
        case 5:
            ui_paint_radio(ctx, node);
            return true;
        case 7:
            ui_paint_slider(ctx, node);
            return true;
        case 8:
            ui_paint_progress(ctx, node);
            return true;
        case 9:
            ui_paint_dropdown(ctx, node);
            return true;
        case 11:
            ui_paint_tab(ctx, node);
            return true;
        case 12:
            ui_paint_separator(ctx, node);
            return true;
        case 13:
            ui_paint_frame(ctx, node);
            return true;
        case 14:
            ui_paint_scrollbar(ctx, node);
            return true;
        case 15:
            ui_paint_box_only(ctx, node);
            return true;
        case 16:
            ui_paint_group(ctx, node);
            return true;
        case 22:
            ui_paint_card(ctx, node);
            return true;
        default:
            return false;
    }
}

bool ui_kind_xf_ok(std::int32_t kind) {
    return kind == 0 || kind == 1 || kind == 2 || kind == 11 || kind == 19;
}

// Extends the narrower set by kinds 20 and 21, so a kind added to ui_kind_xf_ok is accepted here
// too.
bool ui_kind_xf_any(std::int32_t kind) {
    return ui_kind_xf_ok(kind) || kind == 20 || kind == 21;
}

double ui_indicator_size(UiContext* ctx, const UiNode* node) {
    const double t = px(ctx, 20);
    double s = node->h - 2;
    // Uses 20 dp unless the node is too low for it. With 20 dp equal to 20 px, a height of 18
    // gives 16, a height of 0 gives -2 and so falls back to 20, and a height of 6 gives 4, which
    // the last line raises to 8.
    if (!(s > 0 && s < t)) s = t;
    return s < 8 ? 8 : s;
}

std::uint32_t ui_state_text_colour(UiContext* ctx, const UiNode* node, bool on) {
    // Disabled takes precedence over the caller's flag.
    if (node_is_disabled(node)) return pal(ctx, UI_PAL_TEXT_DISABLED);
    return pal(ctx, on ? UI_PAL_TEXT_ON_ACCENT : UI_PAL_TEXT);
}

std::uint32_t ui_anim_colour(UiContext* ctx, const UiNode* node, std::int32_t key,
                             std::uint32_t colour, std::int64_t ms) {
    return anim_colour_keyed(ctx, node, key, colour, ms);
}

// Opens a scope over the node's rectangle grown by 4 dp on each side. The painters in this file
// each close it with anim_scope_end after their last animated value.
void ui_redraw_around(UiContext* ctx, const UiNode* node) {
    const double a = px(ctx, 4);
    anim_scope_begin(ctx, node->x - a, node->y - a, node->x + node->w + a, node->y + node->h + a);
}

double ui_after_indicator(UiContext* ctx, const UiNode*, double s) {
    return s + px(ctx, ctx->theme->metrics[8]);
}

// Prepares a node that serves as one painted part. Kind 0 has no default background, border or
// elevation, so the part shows just what is set on it. The node is initialised anew each time,
// which is why the slider can reuse one variable for several parts. The radius is in dp, as
// ui_node_radius converts it when the box is painted.
void ui_temp_node(UiNode* out, UiContext*, const UiNode* owner, std::int32_t kind, StyleValue bg,
                  bool with_radius, double x, double y, double w, double h, std::uint16_t radius) {
    node_init(out, kind);
    node_set_rect(out, x, y, w, h);
    // The owner's other flags carry over, but focus is removed so that a part does not resolve its
    // colours or indicator as focused.
    node_set_flags(out, node_flags_of(owner) & ~NODE_FOCUSED);
    style_with_bg(&out->style.base, &out->style.base, bg);
    if (with_radius) style_with_radius(&out->style.base, &out->style.base, radius);
}

void ui_paint_side_label(UiContext* ctx, const UiNode* node, double x, double w) {
    if (node->text_len == 0 && !node_has_icon(node)) return;
    UiNode label;
    node_init(&label, 1);
    node_set_rect(&label, x, node->y, w, node->h);
    node_set_text(&label, node->text, node->text_len);
    // Copied by value, so the overrides below change the label alone; they must come after this
    // line or they would be overwritten.
    label.style = node->style;
    label.icon = node->icon;
    label.icon_kind = node->icon_kind;
    label.icon_place = node->icon_place;
    label.icon_w = node->icon_w;
    label.icon_h = node->icon_h;
    label.icon_gap = node->icon_gap;
    label.icon_tint = node->icon_tint;
    Style* st = &label.style.base;
    style_with_bg(st, st, style_none());
    // The caller's x already lies past the indicator and its gap, so the node's padding must not
    // be added a second time.
    style_with_padding(st, st, 0, 0);
    style_with_align(st, st, 0);
    node_set_flags(&label, node_flags_of(node) & ~NODE_FOCUSED);
    // Icon and text are painted directly, without ui_paint_label_node, because the owner has its
    // own box and draws the focus ring around the indicator.
    ui_paint_icon(ctx, &label);
    ui_paint_text(ctx, &label);
}

void ui_slider_track(UiRect* out, UiContext* ctx, const UiNode* node) {
    const double t = px(ctx, 4);
    double x, y, w, h;
    // The longer side decides the direction, and a square counts as horizontal. The knob cell and
    // the painter use the same test and must keep agreeing with this one.
    if (node->h > node->w) {
        x = node->x + (node->w - t) / 2;
        y = node->y;
        w = t;
        h = node->h;
    } else {
        x = node->x;
        // The track is centred across the node: height 24 and thickness 4 put it 10 px below the
        // top.
        y = node->y + (node->h - t) / 2;
        w = node->w;
        h = t;
    }
    ui_rect_set(out, num_f64_to_i64(x), num_f64_to_i64(y), num_f64_to_i64(w), num_f64_to_i64(h));
}

// The cell is a square as wide as the slider is thick, and it travels the length less its own
// side, so it stays inside the node at both ends. For 200 by 20 and value 500 it starts at x + 180
// * 500 / 1000 = x + 90. In a vertical slider value 0 is at the top.
void ui_slider_knob_cell(UiRect* out, UiContext*, const UiNode* node) {
    const double v = static_cast<double>(value_per_mille(node));
    if (node->h > node->w) {
        ui_rect_set(out, num_f64_to_i64(node->x),
                    num_f64_to_i64(node->y + (node->h - node->w) * v / 1000),
                    num_f64_to_i64(node->w), num_f64_to_i64(node->w));
    } else {
        ui_rect_set(out, num_f64_to_i64(node->x + (node->w - node->h) * v / 1000),
                    num_f64_to_i64(node->y), num_f64_to_i64(node->h), num_f64_to_i64(node->h));
    }
}

void ui_scrollbar_thumb(UiContext* ctx, const UiNode* node, double* out_x, double* out_y,
                        double* out_w, double* out_h) {
    const bool vertical = node->h > node->w;
    // For a scrollbar the measured size along its direction holds the visible share in
    // thousandths, not a length in pixels. Values outside 1 to 1000, such as 0 when it was never
    // set, give a thumb of about a third.
    const double page = vertical ? node->measured_h : node->measured_w;
    const double f = (page > 0 && page <= 1000) ? page / 1000.0 : 0.333;
    const double v = static_cast<double>(value_per_mille(node));
    const double m = px(ctx, 24);
    double t = px(ctx, is_active(node_state(node)) ? 6 : 2);
    const double cross = vertical ? node->w : node->h;
    if (t > cross) t = cross;
    // Leaves 2 px free at each end; the 2 added to the offset below is the first of them.
    const double run = (vertical ? node->h : node->w) - 4;
    double len = run * f;
    // Keeps the thumb at least 24 dp long, or as long as the run when that is shorter.
    if (len < m) len = run < m ? run : m;
    if (len > run) len = run;
    // Only the run not covered by the thumb is available for travel. Height 204, share 250 and
    // value 500: run 200, length 50, offset 2 + 150 * 0.5 = 77. At value 1000 the thumb ends 2 px
    // before the edge.
    const double along = 2 + (run - len) * v / 1000;
    if (vertical) {
        *out_x = node->x + (node->w - t) / 2;
        *out_y = node->y + along;
        *out_w = t;
        *out_h = len;
    } else {
        *out_x = node->x + along;
        *out_y = node->y + (node->h - t) / 2;
        *out_w = len;
        *out_h = t;
    }
}

void ui_scrollbar_thumb_rect(UiRect* out, UiContext* ctx, const UiNode* node) {
    double x, y, w, h;
    ui_scrollbar_thumb(ctx, node, &x, &y, &w, &h);
    // Rounds halves up, 10.5 to 11, with position and size rounded separately. The thickness is
    // the one for the current state, not the animated one that is painted.
    ui_rect_set(out, num_f64_to_i64(std::floor(x + 0.5)), num_f64_to_i64(std::floor(y + 0.5)),
                num_f64_to_i64(std::floor(w + 0.5)), num_f64_to_i64(std::floor(h + 0.5)));
}

void ui_paint_checkbox(UiContext* ctx, UiNode* node) {
    paint_indicator(ctx, node, false);
}

void ui_paint_radio(UiContext* ctx, UiNode* node) {
    paint_indicator(ctx, node, true);
}

void ui_paint_switch(UiContext* ctx, UiNode* node) {
    const bool on = node->value != 0;
    const bool disabled = node_is_disabled(node);
    own_box(ctx, node);
    const double s = ui_indicator_size(ctx, node);
    const double tx = node->x, ty = node->y + (node->h - s) / 2;
    ui_redraw_around(ctx, node);
    const double p = anim_f64_keyed(ctx, node, UI_ANIM_PROGRESS, 167, on ? 1.0 : 0.0);
    const std::uint32_t fill = ui_anim_colour(
        ctx, node, UI_ANIM_FILL, pal(ctx, on && !disabled ? UI_PAL_ACCENT : UI_PAL_FIELD), 167);
    UiNode track;
    // The track is twice as long as it is high, and the radius of 999 dp asks for fully round
    // ends.
    ui_temp_node(&track, ctx, node, 0, style_rgb(fill), true, tx, ty, 2 * s, s, 999);
    if (p < 0.5) add_border(&track, UI_PAL_BORDER, metric_dp(ctx, 4));
    ui_paint_box(ctx, &track);

    const bool hover = node_state(node) == UI_STATE_HOVER && !disabled;
    // The knob is 0.6 of the track height, or 0.7 under the pointer: 12 and 14 px for a track of
    // 20.
    const double k = anim_f64_keyed(ctx, node, UI_ANIM_SIZE, 83, (hover ? 0.7 : 0.6) * s);
    const std::uint32_t kc = ui_anim_colour(ctx, node, UI_ANIM_KNOB_COLOUR,
                                            pal(ctx, disabled ? UI_PAL_TEXT_DISABLED
                                                     : on     ? UI_PAL_TEXT_ON_ACCENT
                                                              : UI_PAL_TEXT_SECONDARY),
                                            167);
    // The knob's centre moves by one track height as the progress goes from 0 to 1: with s 20 from
    // 10 to 30 in a track of 40. Half its diameter is taken off, so it stays centred while its
    // size animates.
    shape_dot(ctx->painter, kc, tx + s / 2 + s * p - k / 2, ty + (s - k) / 2, k);
    anim_scope_end(ctx);
    const double lx = tx + 2 * s + px(ctx, ctx->theme->metrics[8]);
    ui_paint_side_label(ctx, node, lx, node->x + node->w - lx);
    ui_focus_ring(ctx, node, tx, ty, 2 * s, s, s / 2);
}

void ui_paint_slider(UiContext* ctx, UiNode* node) {
    const bool disabled = node_is_disabled(node);
    own_box(ctx, node);
    const bool vertical = node->h > node->w;
    UiRect tr, cell;
    // Position and knob cell come from the shared geometry functions, so whoever asks them for the
    // rectangles gets those painted here.
    ui_slider_track(&tr, ctx, node);
    ui_slider_knob_cell(&cell, ctx, node);
    const double tx = static_cast<double>(tr.x), ty = static_cast<double>(tr.y);
    const double tw = static_cast<double>(tr.w), th = static_cast<double>(tr.h);
    UiNode part;
    ui_temp_node(&part, ctx, node, 0, style_palette(UI_PAL_FIELD), true, tx, ty, tw, th, 2);
    ui_paint_box(ctx, &part);

    const StyleValue fill = style_palette(disabled ? UI_PAL_TRACK : UI_PAL_ACCENT);
    const double cx = static_cast<double>(cell.x) + static_cast<double>(cell.w) / 2;
    const double cy = static_cast<double>(cell.y) + static_cast<double>(cell.h) / 2;
    // The filled part runs from the start of the track to the knob's centre, and the knob painted
    // afterwards hides its end. A part without length is left out.
    if (vertical) {
        if (ty < cy) {
            ui_temp_node(&part, ctx, node, 0, fill, true, tx, ty, tw, cy - ty, 2);
            ui_paint_box(ctx, &part);
        }
    } else if (cx > tx) {
        ui_temp_node(&part, ctx, node, 0, fill, true, tx, ty, cx - tx, th, 2);
        ui_paint_box(ctx, &part);
    }

    const double side = static_cast<double>(vertical ? cell.w : cell.h);
    const double t = px(ctx, 20);
    // The knob is 20 dp across but never larger than its cell, so it does not stick out of a thin
    // slider.
    const double k = t < side ? t : side;
    ui_temp_node(&part, ctx, node, 0, style_palette(UI_PAL_SURFACE), true, cx - k / 2, cy - k / 2,
                 k, k, 999);
    add_border(&part, UI_PAL_BORDER, metric_dp(ctx, 4));
    ui_paint_box(ctx, &part);

    ui_redraw_around(ctx, node);
    const std::int32_t st = node_state(node);
    // The inner dot shrinks when pressed and grows on hover: for a knob of 20 px it heads for 10
    // and 14, and 12 otherwise.
    const double f = st == UI_STATE_PRESSED ? 0.5 : st == UI_STATE_HOVER ? 0.7 : 0.6;
    const double d = anim_f64_keyed(ctx, node, UI_ANIM_SIZE, 83, k * f);
    shape_dot(ctx->painter, pal(ctx, disabled ? UI_PAL_TEXT_DISABLED : UI_PAL_ACCENT), cx - d / 2,
              cy - d / 2, d);
    anim_scope_end(ctx);
    ui_focus_ring(ctx, node, cx - k / 2, cy - k / 2, k, k, k / 2);
}

void ui_paint_scrollbar(UiContext* ctx, UiNode* node) {
    const bool vertical = node->h > node->w;
    const std::int32_t st = node_state(node);
    // The gutter shows only while hovered or pressed. The flag is cleared outside the condition
    // because the thumb below goes through ui_paint_box in either case.
    if (is_active(st)) ui_paint_box(ctx, node);
    ctx->skip_box = 0;
    double x, y, w, h;
    ui_scrollbar_thumb(ctx, node, &x, &y, &w, &h);
    ui_redraw_around(ctx, node);
    const double t = vertical ? w : h;
    const double t2 = anim_f64_keyed(ctx, node, UI_ANIM_THICKNESS, 83, t);
    if (vertical) {
        // The thumb was placed for its final thickness, so half the difference keeps it on the
        // centre line: final 6 and current 4 shift it by 1 px.
        x += (t - t2) / 2;
        w = t2;
    } else {
        y += (t - t2) / 2;
        h = t2;
    }
    anim_scope_end(ctx);
    UiNode thumb;
    ui_temp_node(&thumb, ctx, node, 0,
                 style_palette(st == UI_STATE_PRESSED ? UI_PAL_TEXT : UI_PAL_TEXT_SECONDARY), true,
                 x, y, w, h, 999);
    ui_paint_box(ctx, &thumb);
    ui_paint_focus(ctx, node);
}

void ui_paint_progress(UiContext* ctx, UiNode* node) {
    // The node's own box is not painted; the track is a sub-part.
    ctx->skip_box = 0;
    const double one = px(ctx, 1);
    const double t = px(ctx, 4);
    const double b = t < node->h ? t : node->h;
    const double by = node->y + (node->h - b) / 2;
    // The box painter expects dp, so half the bar's pixel thickness is divided by the pixels per
    // dp: 8 px at 2 px per dp gives a radius of 2.
    const std::int64_t rr = num_f64_to_i64(b / one / 2);
    const std::uint16_t radius = static_cast<std::uint16_t>(rr < 0 ? 0 : rr > 0xFFFF ? 0xFFFF : rr);
    UiNode part;
    ui_temp_node(&part, ctx, node, 0, style_palette(UI_PAL_TRACK), true, node->x, by, node->w, b,
                 radius);
    ui_paint_box(ctx, &part);
    const std::int64_t v = value_per_mille(node);
    if (v > 0) {
        double fw = node->w * static_cast<double>(v) / 1000;
        // The fill is never shorter than the bar is thick, which leaves room for its rounded ends:
        // width 200 at value 5 would be 1 px and is raised to the bar's thickness. Value 0 draws
        // no fill at all.
        if (fw < b) fw = b;
        ui_temp_node(&part, ctx, node, 0,
                     style_palette(node_is_disabled(node) ? UI_PAL_TEXT_DISABLED : UI_PAL_ACCENT),
                     true, node->x, by, fw, b, radius);
        ui_paint_box(ctx, &part);
    }
    ui_paint_focus(ctx, node);
}
