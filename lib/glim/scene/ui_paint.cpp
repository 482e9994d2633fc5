/*
 * Paints and measures one node by resolving each property from its style block, with the kind and
 * theme defaults as fallback, and converting dp to pixels on the way to the canvas. Painting runs
 * back to front: box, icon, text, focus indicator. Painting and measuring share the same helpers
 * for padding, icon placement, text style and password masking, so a change to one of those moves
 * both. The font is state of the painter: text work is bracketed by a push and a pop, and the
 * inner label and content functions rely on the caller having done that.
 */
#include "lib/glim/scene/ui_paint.h"

#include "lib/glim/canvas/canvas_painter.h"
#include "lib/glim/canvas/effect.h"
#include "lib/glim/canvas/image.h"
#include "lib/glim/canvas/shape.h"
#include "lib/glim/scene/ui_kind.h"
#include "lib/glim/text/text_draw.h"
#include "lib/glim/text/text_measure.h"
#include "lib/glim/text/text_shape.h"
#include "lib/glim/text/text_style.h"

namespace {

double px(const UiContext* ctx, std::int64_t v) {
    return ui_ctx_px_f64(ctx, v);
}

std::uint32_t pal(const UiContext* ctx, std::uint32_t i) {
    return ui_theme_colour(ctx->theme, i);
}

std::int64_t metric(const UiContext* ctx, std::uint32_t i) {
    return ctx->theme->metrics[i];
}

const std::uint8_t* bytes(const UiNode* node) {
    return reinterpret_cast<const std::uint8_t*>(node->text);
}

// A copy of a password node whose text is the mask in buf.
void masked_copy(UiNode* out, const UiNode* node, char* buf) {
    *out = *node;
    // The copy borrows buf, so buf must outlive it. The real node keeps its own text pointer and
    // length.
    out->text = buf;
    out->text_len = ui_mask_password(node->text, node->text_len, buf, UI_MASK_BYTES);
}

// A gap of 0 means unset and takes the theme's default, so a node cannot ask for no gap by storing
// 0.
std::int64_t icon_gap_dp(const UiContext* ctx, const UiNode* node) {
    return node->icon_gap != 0 ? node->icon_gap : ui_icon_gap_default(ctx->theme);
}

}  // namespace

StyleValue ui_text_role() {
    return style_palette(UI_PAL_TEXT);
}

std::int64_t ui_font_size_default(const UiTheme* theme) {
    return theme->metrics[16];
}

std::int64_t ui_icon_size_default(const UiTheme* theme) {
    return theme->metrics[16];
}

std::int64_t ui_icon_gap_default(const UiTheme* theme) {
    return theme->metrics[8];
}

std::int64_t ui_shadow_opacity(std::int64_t level) {
    static constexpr std::int64_t table[5] = {0, 40, 56, 72, 88};
    if (level <= 0) return 0;
    // Levels above 4 share the last entry; level 7 answers 88 like level 4. The bound also keeps
    // the index inside the table.
    return table[level > 4 ? 4 : level];
}

std::int64_t ui_shadow_spread(std::int64_t level) {
    static constexpr std::int64_t table[5] = {0, 4, 8, 16, 32};
    if (level <= 0) return 0;
    return table[level > 4 ? 4 : level];
}

// Half the spread, so the shadow reaches further below the box than above it: level 2 spreads 8 dp
// and drops 4, leaving 4 dp above and 12 below.
std::int64_t ui_shadow_drop(std::int64_t level) {
    return ui_shadow_spread(level) / 2;
}

void ui_paint_node(UiContext* ctx, UiNode* node) {
    // Kind 1 goes straight to the label painter and so does not run the paint hook.
    if (node->kind == 1)
        ui_paint_label_node(ctx, node);
    else
        ui_paint_plain(ctx, node);
}

void ui_paint_plain(UiContext* ctx, UiNode* node) {
    // The hook runs before the box, so whatever it paints lies beneath the node's own parts.
    ui_ctx_call_hook(ctx, node);
    ui_paint_label_node(ctx, node);
}

void ui_paint_label_node(UiContext* ctx, UiNode* node) {
    ui_paint_box(ctx, node);
    ui_paint_icon(ctx, node);
    ui_paint_text(ctx, node);
    ui_paint_focus(ctx, node);
}

void ui_paint_box(UiContext* ctx, UiNode* node) {
    // Leaves out everything the box consists of, shadows, glow and border included, not just the
    // background fill.
    if (ctx->skip_box) return;
    Painter* p = ctx->painter;
    const StyleBlock* block = &node->style;
    const Style* st = &block->base;
    const std::int32_t s = node_state(node);
    // The kind's default is computed for the same state and passed as the fallback, so a style
    // that sets no background still reacts to hover or press where the kind does.
    const StyleValue bg = style_bg_for(block, s, ui_kind_bg_role(node->kind, s));
    const double r = ui_node_radius(ctx, node);
    const double x = node->x, y = node->y, w = node->w, h = node->h;

    // The style's own shadow does not depend on a background: it is painted even when the
    // background is none. It comes first so that the fill covers its inner part.
    if ((st->mask & STYLE_BOX_SHADOW) && st->shadow_alpha != 0) {
        const std::uint32_t c =
            ui_colour_alpha(ui_ctx_colour(ctx, st->shadow_colour), st->shadow_alpha);
        effect_shadow_rrect(p, c, x, y, w, h, r, ui_ctx_px_signed(ctx, st->shadow_lift),
                            px(ctx, st->shadow_blur));
    }
    if (style_is_colour(bg)) {
        // The elevation shadow needs a background colour. Kind 22 has level 2 but no default
        // background, so it casts this shadow only once its style supplies one.
        if (ui_kind_has_elevation(node->kind)) ui_node_shadow(ctx, node);
        const std::uint32_t c = ui_ctx_colour(ctx, bg);
        // The gradient starts from the resolved background colour, so it follows the node's state;
        // each end has its own alpha, and the direction is stored in thousandths.
        if (st->mask & STYLE_BG_GRADIENT) {
            shape_gradient_rrect(
                p, ui_colour_alpha(c, st->gradient_alpha0),
                ui_colour_alpha(ui_ctx_colour(ctx, st->bg_gradient_colour), st->gradient_alpha1), x,
                y, w, h, r, st->gradient_dx / 1000.0, st->gradient_dy / 1000.0);
        } else {
            shape_fill_rrect(p, c, x, y, w, h, r);
        }
    }
    if ((st->mask & STYLE_GLOW) && st->glow_strength != 0) {
        // Turns thousandths into an alpha of 0 to 255, rounded to nearest: 500 gives 128000 / 1000
        // = 128. A strength of 1 gives 755 / 1000 = 0 and paints nothing; strengths above 1000 are
        // held at 255.
        std::int64_t a = (static_cast<std::int64_t>(st->glow_strength) * 255 + 500) / 1000;
        if (a > 255) a = 255;
        if (a > 0) {
            // Centre and radii are thousandths of the box size, so the spot scales with it: with x
            // 10, w 200 and glow_cx 500 the centre is at 110.
            shape_spot_rrect(p, ui_colour_alpha(ui_ctx_colour(ctx, st->glow_colour), a), x, y, w, h,
                             r, x + w * st->glow_cx / 1000.0, y + h * st->glow_cy / 1000.0,
                             w * st->glow_rx / 1000.0, h * st->glow_ry / 1000.0);
        }
    }
    const StyleValue bc = style_border_for(block, s, ui_kind_border_role(node->kind));
    // Colour and width fall back separately. On kinds other than 2 and 6 the default width is 0,
    // so a style that sets just a border colour draws no border.
    const double bw = px(ctx, style_pick(st, STYLE_BORDER_WIDTH, st->border_width,
                                         ui_kind_border_width(ctx->theme, node->kind)));
    if (style_is_colour(bc) && bw > 0)
        shape_stroke_rrect(p, ui_ctx_colour(ctx, bc), x, y, w, h, r, bw);
}

bool ui_shadow(UiContext* ctx, std::int64_t level, double x, double y, double w, double h,
               double radius) {
    return ui_shadow_alpha(ctx, level, 255, x, y, w, h, radius);
}

// Builds a soft shadow without a blur by stacking six translucent black rounded rectangles of
// shrinking size. The opacity for the level is scaled by the given alpha and then shared out among
// the layers.
bool ui_shadow_alpha(UiContext* ctx, std::int64_t level, std::int64_t alpha, double x, double y,
                     double w, double h, double radius) {
    // A theme metric 18 of 0 switches elevation shadows off altogether; level 0 and below have
    // none.
    if (level <= 0 || metric(ctx, 18) == 0) return true;
    const std::int64_t l = level > 4 ? 4 : level;
    std::int64_t op = ui_shadow_opacity(l);
    // Dark themes get half as much again: level 4 goes from 88 to 132. With the present table that
    // is the maximum, so the limit of 200 below is not reached.
    if (ui_theme_is_dark(ctx->theme)) op = 3 * op / 2;
    if (op > 200) op = 200;
    if (alpha < 0) alpha = 0;
    if (alpha > 255) alpha = 255;
    const std::int64_t total = op * alpha / 255;
    if (total == 0) return true;
    // Each layer gets a sixth: level 1 at full alpha in a light theme has 40, so 6 per layer. The
    // minimum of 1 matters because an alpha byte of 0 means opaque to the canvas; a total of 3
    // would otherwise give six solid black boxes.
    std::int64_t a = total / 6;
    if (a < 1) a = 1;
    const double sp = px(ctx, ui_shadow_spread(l)), dr = px(ctx, ui_shadow_drop(l));
    const std::uint32_t colour = static_cast<std::uint32_t>(a) << 24;
    // Outermost layer first. With a spread of 6 px the layers reach 6, 5, 4, 3, 2 and 1 px beyond
    // the rectangle, so the outer edge is covered once and the area near the box six times, which
    // makes the fade. The radius grows with the reach to keep the corners concentric.
    for (int k = 6; k >= 1; --k) {
        const double t = sp * k / 6;
        shape_fill_rrect(ctx->painter, colour, x - t, y - t + dr, w + 2 * t, h + 2 * t, radius + t);
    }
    return true;
}

void ui_node_shadow(UiContext* ctx, const UiNode* node) {
    ui_shadow(ctx, ui_kind_elevation(node->kind), node->x, node->y, node->w, node->h,
              ui_node_radius(ctx, node));
}

void ui_paint_focus(UiContext* ctx, UiNode* node) {
    if (!node_is_focused(node) || node_is_disabled(node)) return;
    const double f = px(ctx, metric(ctx, 5));
    const double r = ui_node_radius(ctx, node);
    const std::uint32_t c = pal(ctx, UI_PAL_ACCENT);
    // The bar is inset by the corner radius at both ends so that it stays clear of the rounded
    // corners: 100 px wide with radius 4 gives a bar of 92 starting 4 px in.
    if (node->kind == 6)
        shape_fill_rrect(ctx->painter, c, node->x + r, node->y + node->h - f, node->w - 2 * r, f,
                         0);
    else
        shape_stroke_rrect(ctx->painter, c, node->x, node->y, node->w, node->h, r, f);
}

void ui_focus_ring(UiContext* ctx, const UiNode* node, double x, double y, double w, double h,
                   double radius) {
    if (!node_is_focused(node) || node_is_disabled(node)) return;
    // The ring's radius grows by the same gap as its rectangle, so it runs parallel to the corners
    // of the shape inside.
    const double g = px(ctx, 2);
    shape_stroke_rrect(ctx->painter, pal(ctx, UI_PAL_ACCENT), x - g, y - g, w + 2 * g, h + 2 * g,
                       radius + g, px(ctx, metric(ctx, 5)));
}

// The flat background by itself; a style's gradient and glow are not reflected in the answer.
std::uint32_t ui_node_bg(UiContext* ctx, const UiNode* node) {
    const std::int32_t s = node_state(node);
    return ui_ctx_colour(ctx, style_bg_for(&node->style, s, ui_kind_bg_role(node->kind, s)));
}

double ui_node_radius(UiContext* ctx, const UiNode* node) {
    const Style* st = &node->style.base;
    return px(ctx,
              style_pick(st, STYLE_RADIUS, st->radius, ui_kind_radius(ctx->theme, node->kind)));
}

double ui_node_pad_x(UiContext* ctx, const UiNode* node) {
    const Style* st = &node->style.base;
    return px(ctx, style_pick(st, STYLE_PAD_X, st->pad_x, ui_kind_pad_x(ctx->theme, node->kind)));
}

double ui_node_pad_y(UiContext* ctx, const UiNode* node) {
    const Style* st = &node->style.base;
    return px(ctx, style_pick(st, STYLE_PAD_Y, st->pad_y, ui_kind_pad_y(ctx->theme, node->kind)));
}

double ui_node_font_px(UiContext* ctx, const UiNode* node) {
    const Style* st = &node->style.base;
    return px(ctx,
              style_pick(st, STYLE_FONT_SIZE, st->font_size, ui_font_size_default(ctx->theme)));
}

// Builds the full text style because the style may override the line height. It does not select
// the node's font, so call it between ui_font_push and ui_font_pop when the face matters.
double ui_node_line_height(UiContext* ctx, const UiNode* node) {
    TextStyle ts;
    ui_text_style(&ts, ctx, node, ui_node_font_px(ctx, node));
    return text_line_height(ctx->painter, &ts);
}

std::uint32_t ui_node_align(const UiNode* node) {
    // Icon placement 4 centres the text even against an alignment set in the style, so this test
    // has to come first.
    if (node_has_icon(node) && node->icon_place == 4) return 1;
    const Style* st = &node->style.base;
    if (st->mask & STYLE_ALIGN) return st->align;
    // Kinds that are not centred follow the reading direction: 2 for right-to-left, otherwise 0.
    // An alignment given by the style is returned as it is, without mirroring.
    if (!ui_kind_centred(node->kind)) return ui_node_is_rtl(node) ? 2 : 0;
    return 1;
}

std::uint32_t ui_node_direction(const UiNode* node) {
    const std::uint8_t d = style_direction(&node->style.base);
    // Values other than 1 and 2 become 0, automatic. ui_node_is_rtl then answers false, so
    // automatic nodes are laid out as left-to-right whatever script their text is in.
    return d == 1 || d == 2 ? d : 0;
}

bool ui_node_is_rtl(const UiNode* node) {
    return ui_node_direction(node) == 2;
}

void ui_text_style(TextStyle* out, UiContext* ctx, const UiNode* node, double size) {
    const Style* st = &node->style.base;
    const std::uint32_t m = st->mask;
    // Has to come first, as it sets up the style that the later calls read and write back in
    // place.
    text_style_init(out, size);
    text_style_with_weight(
        out, out, static_cast<std::uint64_t>(style_pick(st, STYLE_WEIGHT, st->font_weight, 400)));
    text_style_with_italic(out, out,
                           static_cast<std::uint64_t>(style_pick(st, STYLE_ITALIC, st->italic, 0)));
    if ((m & STYLE_LETTER_SPACING) && st->letter_spacing != 0)
        text_style_with_letter_spacing(out, out, ui_ctx_px_signed(ctx, st->letter_spacing));
    if ((m & STYLE_WORD_SPACING) && st->word_spacing != 0)
        text_style_with_word_spacing(out, out, ui_ctx_px_signed(ctx, st->word_spacing));
    if (m & STYLE_KERNING) text_style_with_kerning(out, out, st->kerning != 0);
    // A non-zero line height in dp wins; otherwise the factor in thousandths of the font size
    // applies. A factor of 1500 at 16 px gives 24 px.
    if (m & STYLE_LINE_HEIGHT) {
        const double lh = st->line_height != 0 ? px(ctx, st->line_height)
                                               : size * st->line_height_factor / 1000.0;
        text_style_with_line_height(out, out, lh);
    }
    if ((m & STYLE_OUTLINE) && st->outline_width != 0)
        text_style_with_outline(out, out, ui_ctx_colour(ctx, st->outline_colour),
                                px(ctx, st->outline_width));
    if (m & STYLE_TEXT_SHADOW)
        text_style_with_shadow(out, out, ui_ctx_colour(ctx, st->text_shadow_colour),
                               ui_ctx_px_signed(ctx, st->text_shadow_dx),
                               ui_ctx_px_signed(ctx, st->text_shadow_dy));
    if (m & STYLE_TEXT_GRADIENT)
        text_style_with_gradient(out, out, ui_ctx_colour(ctx, st->text_gradient_colour));
    text_style_with_direction(out, out, ui_node_direction(node));
}

// Remembers the current font and then switches. The old font is returned even when nothing was
// switched, so callers can pop unconditionally; each push needs its pop, or the face leaks into
// whatever is painted next.
FontFace* ui_font_push(UiContext* ctx, const UiNode* node) {
    Painter* p = ctx->painter;
    if (!p) return nullptr;
    FontFace* prev = canvas_painter_font(p);
    const Style* st = &node->style.base;
    if ((st->mask & STYLE_FONT_FACE) && st->font_face != 0) {
        FontFace* f = canvas_painter_fallback_font(p, st->font_face);
        // When the painter lacks the requested face the current font simply stays in use.
        if (f) canvas_painter_set_font(p, f);
    }
    return prev;
}

void ui_font_pop(UiContext* ctx, FontFace* font) {
    if (ctx->painter) canvas_painter_set_font(ctx->painter, font);
}

std::uint64_t ui_mask_password(const char* text, std::uint64_t len, char* buf, std::uint64_t cap) {
    return text_mask_password(reinterpret_cast<const std::uint8_t*>(text), len,
                              reinterpret_cast<std::uint8_t*>(buf), cap);
}

void ui_paint_text(UiContext* ctx, UiNode* node) {
    if (node->text_len == 0) return;
    FontFace* prev = ui_font_push(ctx, node);
    // The mask lives in a stack buffer and a copied node, so the real text never reaches the label
    // painter and the node is not modified. Both last until the label call returns.
    if (node_is_password(node)) {
        char buf[UI_MASK_BYTES];
        UiNode copy;
        masked_copy(&copy, node, buf);
        ui_paint_label(ctx, &copy);
    } else {
        ui_paint_label(ctx, node);
    }
    ui_font_pop(ctx, prev);
}

// Works out the horizontal span and the vertical band left for the text after the icon, then draws
// one ellipsised line or a wrapped block centred in that band. It neither masks nor selects a
// font; ui_paint_text does both before calling it.
void ui_paint_label(UiContext* ctx, UiNode* node) {
    Painter* p = ctx->painter;
    const std::int32_t s = node_state(node);
    const StyleValue tc =
        style_text_for(&node->style, s,
                       style_palette(s == UI_STATE_DISABLED ? UI_PAL_TEXT_DISABLED : UI_PAL_TEXT));
    // A text colour of none in the style hides the text without affecting the icon.
    if (!style_is_colour(tc)) return;
    const std::uint32_t colour = ui_ctx_colour(ctx, tc);
    const double size = ui_node_font_px(ctx, node);
    const double padx = ui_node_pad_x(ctx, node);
    const std::uint32_t align = ui_node_align(node);
    TextStyle ts;
    ui_text_style(&ts, ctx, node, size);

    double tx = node->x + padx, tw = node->w - 2 * padx;
    double top = node->y, band = node->h;
    if (node_has_icon(node)) {
        const std::uint32_t place = node->icon_place;
        if (place == 2) return;
        // With the icon on top the text is centred in what remains below it: height 60, icon 16
        // and gap 4 give a band of 40 starting 20 px down.
        if (place == 3 || place == 4) {
            double iw, ih;
            ui_icon_size(ctx, node, &iw, &ih);
            const double g = px(ctx, icon_gap_dp(ctx, node));
            top = node->y + ih + g;
            band = node->h - ih - g;
        } else {
            const double pady = ui_node_pad_y(ctx, node);
            double ix, iy, iw, ih;
            // The same content box as in ui_paint_icon must be passed here, otherwise text and
            // icon would be placed by different geometry and could overlap.
            ui_icon_place(ctx, node, node->x + padx, node->y + pady, node->w - 2 * padx,
                          node->h - 2 * pady, &ix, &iy, &iw, &ih, &tx, &tw);
        }
    }
    // Padding and icon can use up the whole width; the negated test also rejects NaN.
    if (!(tw > 0)) return;
    const std::uint64_t n = node_lines(node);
    if (n <= 1) {
        text_draw_ellipsis(p, &ts, colour, bytes(node), node->text_len, align, tx,
                           text_baseline_centred(p, top, band, size), tw);
    } else {
        const double lh = text_line_height(p, &ts);
        // Centres the block by centring its first line in the band less the other lines. Band 60,
        // three lines of 20: the first is centred in the top 20 px and the other two fill the
        // remaining 40.
        const double base =
            text_baseline_centred(p, top, band - static_cast<double>(n - 1) * lh, size);
        text_draw_wrapped(p, &ts, colour, bytes(node), node->text_len, align, tx, base, tw, lh, n);
    }
}

void ui_icon_size(UiContext* ctx, const UiNode* node, double* out_w, double* out_h) {
    std::int64_t w = node->icon_w, h = node->icon_h;
    // A dp size of 0 means not given. With both missing the theme's size gives a square, and one
    // missing side copies the other: 24 by 0 becomes 24 by 24.
    if (w == 0 && h == 0) {
        w = h = ui_icon_size_default(ctx->theme);
    } else if (w == 0) {
        w = h;
    } else if (h == 0) {
        h = w;
    }
    *out_w = static_cast<double>(ui_ctx_px(ctx, w));
    *out_h = static_cast<double>(ui_ctx_px(ctx, h));
}

void ui_icon_place(UiContext* ctx, const UiNode* node, double bx, double by, double bw, double bh,
                   double* icon_x, double* icon_y, double* icon_w, double* icon_h, double* text_x,
                   double* text_w) {
    double iw, ih;
    ui_icon_size(ctx, node, &iw, &ih);
    // Without text there is nothing to keep a distance from, so the gap is dropped.
    const double gap = node->text_len != 0 ? px(ctx, icon_gap_dp(ctx, node)) : 0;
    const std::uint32_t place = node->icon_place;
    *icon_w = iw;
    *icon_h = ih;
    *icon_y = (place == 3 || place == 4) ? by : by + (bh - ih) / 2;
    if (place == 2) {
        *icon_x = bx + (bw - iw) / 2;
        *text_x = bx;
        *text_w = 0;
        return;
    }
    // The text keeps the full width; its vertical share is worked out by ui_paint_label, as this
    // function returns no text y.
    if (place == 3 || place == 4) {
        *icon_x = bx + (bw - iw) / 2;
        *text_x = bx;
        *text_w = bw;
        return;
    }
    // Leading (0) or trailing (1); right-to-left text swaps the two ends.
    const bool at_start = (place == 1) == ui_node_is_rtl(node);
    // Placement 0 in left-to-right and placement 1 in right-to-left text both put the icon at the
    // left. With bx 10, bw 100, icon 16 and gap 4: icon at 10 and text at 30, or icon at 94 and
    // text at 10, the text 80 wide either way. In a narrow box the text width can go negative,
    // which ui_paint_label treats as no room.
    if (at_start) {
        *icon_x = bx;
        *text_x = bx + iw + gap;
    } else {
        *icon_x = bx + bw - iw;
        *text_x = bx;
    }
    *text_w = bw - iw - gap;
}

std::uint32_t ui_icon_tint(UiContext* ctx, const UiNode* node) {
    const StyleValue t = node->icon_tint;
    // Checked before the disabled state, so an icon without a tint keeps its own colours even when
    // the node is disabled.
    if (t == 0 || !style_is_colour(t)) return 0;
    if (node_state(node) == UI_STATE_DISABLED) return pal(ctx, UI_PAL_TEXT_DISABLED);
    return ui_ctx_colour(ctx, t);
}

void ui_draw_icon(UiContext* ctx, const UiNode* node, double x, double y, double w, double h) {
    if (!(w > 0) || !(h > 0) || !node->icon) return;
    // The icon pointer is untyped and icon_kind alone decides how it is read, so the two must be
    // set together. Other kinds draw nothing.
    ImageView view;
    if (node->icon_kind == NODE_ICON_IMAGE)
        view = *static_cast<const ImageView*>(node->icon);
    else if (node->icon_kind == NODE_ICON_BITMAP)
        image_view_of_image(&view, static_cast<const UiBitmap*>(node->icon));
    else
        return;
    image_draw_fit(ctx->painter, &view, 1, ui_icon_tint(ctx, node), x, y, w, h);
}

void ui_paint_icon(UiContext* ctx, UiNode* node) {
    if (!node_has_icon(node)) return;
    const double padx = ui_node_pad_x(ctx, node), pady = ui_node_pad_y(ctx, node);
    double ix, iy, iw, ih, tx, tw;
    ui_icon_place(ctx, node, node->x + padx, node->y + pady, node->w - 2 * padx, node->h - 2 * pady,
                  &ix, &iy, &iw, &ih, &tx, &tw);
    ui_draw_icon(ctx, node, ix, iy, iw, ih);
}

void ui_measure_node(UiContext* ctx, UiNode* node, double* out_w, double* out_h) {
    FontFace* prev = ui_font_push(ctx, node);
    // Measures the bullets rather than the real text, so the size fits what ui_paint_text will
    // draw. Both branches meet again at the pop below.
    if (node_is_password(node) && node->text_len != 0) {
        char buf[UI_MASK_BYTES];
        UiNode copy;
        masked_copy(&copy, node, buf);
        ui_measure_content(ctx, &copy, out_w, out_h);
    } else {
        ui_measure_content(ctx, node, out_w, out_h);
    }
    ui_font_pop(ctx, prev);
}

void ui_measure_content(UiContext* ctx, const UiNode* node, double* out_w, double* out_h) {
    const double padx = ui_node_pad_x(ctx, node), pady = ui_node_pad_y(ctx, node);
    const double size = ui_node_font_px(ctx, node);
    const bool has_text = node->text_len != 0;
    double tw = 0, th = 0;
    if (has_text) {
        TextStyle ts;
        ui_text_style(&ts, ctx, node, size);
        tw = text_measure(ctx->painter, &ts, bytes(node), node->text_len);
        th = text_line_height(ctx->painter, &ts);
    }
    double iw = 0, ih = 0, gap = 0;
    const bool icon = node_has_icon(node);
    if (icon) {
        ui_icon_size(ctx, node, &iw, &ih);
        if (has_text) gap = px(ctx, icon_gap_dp(ctx, node));
    }
    double cw, ch;
    const std::uint32_t place = node->icon_place;
    if (!icon) {
        cw = tw;
        ch = th;
    } else if (place == 2) {
        cw = iw;
        ch = ih;
    } else if (place == 3 || place == 4) {
        cw = iw > tw ? iw : tw;
        ch = ih + gap + th;
        const std::uint64_t n = node_lines(node);
        // Extra lines are counted in this layout alone: icon 16, gap 4 and two lines of 20 make
        // 60. The other layouts take one line of text; ui_measure_wrapped gives a wrapped height.
        if (n > 1 && has_text) ch += static_cast<double>(n - 1) * ui_node_line_height(ctx, node);
    } else {
        cw = iw + gap + tw;
        ch = ih > th ? ih : th;
    }
    double w = cw + 2 * padx, h = ch + 2 * pady;
    // The minimum applies to the height with padding already included, so padding counts towards
    // it.
    if (node->kind != 1) {
        const double min_h = px(ctx, metric(ctx, 14));
        if (h < min_h) h = min_h;
    }
    *out_w = w;
    *out_h = h;
}

std::uint64_t ui_measure_wrapped(UiContext* ctx, UiNode* node, std::uint64_t max_lines,
                                 double* out_h, double width) {
    FontFace* prev = ui_font_push(ctx, node);
    TextStyle ts;
    ui_text_style(&ts, ctx, node, ui_node_font_px(ctx, node));
    std::uint64_t n = text_count_lines(ctx->painter, &ts, bytes(node), node->text_len,
                                       width - 2 * ui_node_pad_x(ctx, node), max_lines);
    // Empty text still takes up one line, so the height does not collapse to the bare padding.
    if (n < 1) n = 1;
    *out_h =
        static_cast<double>(n) * text_line_height(ctx->painter, &ts) + 2 * ui_node_pad_y(ctx, node);
    ui_font_pop(ctx, prev);
    return n;
}
