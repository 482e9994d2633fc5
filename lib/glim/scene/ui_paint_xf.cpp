/*
 * Draws nodes, their text and their icons under a stack of transforms. ui_paint_widget_xf sends
 * the kinds that can be drawn this way to ui_paint_node_xf and the rest to the ordinary painter,
 * which gets no transforms. Box, border and focus ring are filled rounded rectangles laid over one
 * another, so the order of the fills decides what shows, and the text comes last. Icons are not
 * part of that path: ui_paint_icon_xf is a separate call.
 */
#include "lib/glim/scene/ui_paint_xf.h"

#include "lib/glim/canvas/image.h"
#include "lib/glim/scene/ui_kind.h"
#include "lib/glim/scene/ui_paint.h"
#include "lib/glim/scene/ui_paint_control.h"
#include "lib/glim/text/text_measure.h"

void ui_paint_node_xf(UiContext* ctx, UiNode* node, const XformStack* xforms) {
    // Runs before the node is read, so a change the hook makes to it shows in this paint.
    ui_ctx_call_hook(ctx, node);
    Painter* p = ctx->painter;
    const StyleBlock* block = &node->style;
    const Style* st = &block->base;
    const std::int32_t s = node_state(node);
    const double x = node->x, y = node->y, w = node->w, h = node->h;
    const double r = ui_node_radius(ctx, node);
    const StyleValue bg = style_bg_for(block, s, ui_kind_bg_role(node->kind, s));
    const bool has_bg = style_is_colour(bg);
    const std::uint32_t bgc = ui_colour_opaque(ui_ctx_colour(ctx, bg));
    if (has_bg) xform_fill_rrect(p, xforms, bgc, x, y, w, h, r);

    const StyleValue bc = style_border_for(block, s, ui_kind_border_role(node->kind));
    const double bw = ui_ctx_px_f64(ctx, style_pick(st, STYLE_BORDER_WIDTH, st->border_width,
                                                    ui_kind_border_width(ctx->theme, node->kind)));
    // A frame is made by filling the whole rectangle and then its inside with the background, so
    // it needs one: w 100, bw 2 and r 8 give an inside 96 wide with radius 6. The inner radius
    // stops at 0.
    if (style_is_colour(bc) && bw > 0 && has_bg) {
        xform_fill_rrect(p, xforms, ui_colour_opaque(ui_ctx_colour(ctx, bc)), x, y, w, h, r);
        xform_fill_rrect(p, xforms, bgc, x + bw, y + bw, w - 2 * bw, h - 2 * bw,
                         r - bw > 0 ? r - bw : 0);
    }
    // The accent fill covers the border, so a focused node shows the ring instead of it. It has to
    // precede the text, which it would hide.
    if (node_is_focused(node) && !node_is_disabled(node) && has_bg) {
        const double f = ui_ctx_px_f64(ctx, ctx->theme->metrics[5]);
        xform_fill_rrect(p, xforms, ui_colour_opaque(ui_theme_colour(ctx->theme, UI_PAL_ACCENT)), x,
                         y, w, h, r);
        xform_fill_rrect(p, xforms, bgc, x + f, y + f, w - 2 * f, h - 2 * f, r - f > 0 ? r - f : 0);
    }
    if (node->text_len == 0) return;
    const StyleValue tc = style_text_for(
        block, s, style_palette(s == UI_STATE_DISABLED ? UI_PAL_TEXT_DISABLED : UI_PAL_TEXT));
    if (!style_is_colour(tc)) return;
    const double size = ui_node_font_px(ctx, node);
    const double padx = ui_node_pad_x(ctx, node);
    // Opaque like the fills: a palette colour carries alpha byte 0, which the
    // transformed text routine would otherwise draw as invisible.
    xform_draw_text(p, xforms, ui_colour_opaque(ui_ctx_colour(ctx, tc)),
                    reinterpret_cast<const std::uint8_t*>(node->text), node->text_len,
                    static_cast<std::int32_t>(ui_node_align(node)), x + padx,
                    text_baseline_centred(p, y, h, size), w - 2 * padx, size);
}

void ui_draw_icon_xf(UiContext* ctx, const UiNode* node, const XformStack* xforms, double x,
                     double y, double w, double h) {
    // Written as !(w > 0) so that a NaN size is turned away along with zero and negative ones.
    if (!(w > 0) || !(h > 0) || !node->icon) return;
    ImageView view;
    if (node->icon_kind == NODE_ICON_IMAGE)
        view = *static_cast<const ImageView*>(node->icon);
    else if (node->icon_kind == NODE_ICON_BITMAP)
        image_view_of_image(&view, static_cast<const UiBitmap*>(node->icon));
    else
        return;
    double fx, fy, fw, fh;
    image_fit(&view, 1, &fx, &fy, &fw, &fh, x, y, w, h);
    xform_draw_image_tinted(ctx->painter, xforms, &view, ui_icon_tint(ctx, node), fx, fy, fw, fh,
                            1.0);
}

void ui_paint_icon_xf(UiContext* ctx, UiNode* node, const XformStack* xforms) {
    if (!node_has_icon(node)) return;
    const double padx = ui_node_pad_x(ctx, node), pady = ui_node_pad_y(ctx, node);
    double ix, iy, iw, ih, tx, tw;
    // Places the icon within the padded rectangle; tx and tw, the space for the text, are not used
    // here.
    ui_icon_place(ctx, node, node->x + padx, node->y + pady, node->w - 2 * padx, node->h - 2 * pady,
                  &ix, &iy, &iw, &ih, &tx, &tw);
    ui_draw_icon_xf(ctx, node, xforms, ix, iy, iw, ih);
}

void ui_paint_widget_xf(UiContext* ctx, UiNode* node, const XformStack* xforms) {
    if (ui_kind_xf_any(node->kind))
        ui_paint_node_xf(ctx, node, xforms);
    else
        ui_paint_widget(ctx, node);
}
