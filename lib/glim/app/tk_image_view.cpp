// Image views: press, pan and selection drags, the image point under the pointer and
// painting.
#include "lib/glim/app/tk_image_view.h"

#include <cmath>
#include <cstring>

#include "lib/base/num.h"
#include "lib/glim/app/glimapp.h"
#include "lib/glim/app/tk.h"
#include "lib/glim/app/tk_build.h"
#include "lib/glim/app/tk_draw.h"
#include "lib/glim/canvas/canvas.h"
#include "lib/glim/canvas/image.h"
#include "lib/glim/canvas/shape.h"
#include "lib/glim/canvas/xform.h"
#include "lib/glim/canvas/xform_draw.h"
#include "lib/glim/scene/scene.h"
#include "platform/memory.h"

namespace {

using u64 = std::uint64_t;
using i64 = std::int64_t;
using u8 = std::uint8_t;

// Pictures larger than this on a side are not shown (their sizes would not survive the
// pixel arithmetic); so are displayed sizes beyond DISPLAY_MAX.
constexpr u64 SIDE_MAX = u64{1} << 20;
constexpr u64 DISPLAY_MAX = u64{1} << 24;
// Limit on the converted copy at four bytes per pixel. A 16384 x 16384 picture needs exactly this
// many bytes and still passes.
constexpr u64 BYTES_MAX = u64{1} << 30;

TkViews& views() {
    return tk_state()->views;
}

// Tests the array bound as well as the live count. The count is emptied at a rebuild, so a slot
// number kept from before, such as the one being dragged, fails here until the registry is
// refilled.
bool slot_ok(i64 slot) {
    return slot >= 0 && static_cast<u64>(slot) < TK_IMAGE_VIEWS &&
           static_cast<u64>(slot) < views().image_count;
}

struct Rect {
    i64 x, y, w, h;
};

// Reads the laid-out box, converted to whole pixels. The index is validated before any scene
// access, and on failure *r is left as it was.
bool node_rect(i64 n, Rect* r) {
    const Scene* sc = tk_scene();
    if (n < 0 || !scene_valid(sc, static_cast<u64>(n))) return false;
    const u64 id = static_cast<u64>(n);
    *r = {num_f64_to_i64(scene_x(sc, id)), num_f64_to_i64(scene_y(sc, id)),
          num_f64_to_i64(scene_w(sc, id)), num_f64_to_i64(scene_h(sc, id))};
    return true;
}

// True means there are pixels to read and the sides are within range. The zoomed size and the byte
// limit are checked elsewhere, so a view that passes may still draw no picture.
bool has_picture(const TkImageView& v) {
    return v.pixels != nullptr && v.width != 0 && v.height != 0 && v.width <= SIDE_MAX &&
           v.height <= SIDE_MAX;
}

// Displayed size: 0 x 0 when the picture cannot be shown.
void display_size(const TkImageView& v, u64* dw, u64* dh) {
    *dw = *dh = 0;
    if (v.width == 0 || v.height == 0 || v.width > SIDE_MAX || v.height > SIDE_MAX) return;
    const bool odd = (v.rotation & 1) != 0;
    const u64 w = odd ? v.height : v.width, h = odd ? v.width : v.height;
    u64 a = 0, b = 0;
    // Multiplying before dividing keeps the precision, and the checked product rejects a huge zoom
    // instead of wrapping. A 333 x 200 picture at zoom 150 gives 499 x 300, or 300 x 499 after one
    // quarter turn. A side that truncates to 0 makes the painter skip the picture.
    if (!num_mul_size(w, v.zoom, &a) || !num_mul_size(h, v.zoom, &b)) return;
    a /= 100;
    b /= 100;
    if (a > DISPLAY_MAX || b > DISPLAY_MAX) return;
    *dw = a;
    *dh = b;
}

// Top-left of the displayed image in canvas pixels.
void origin(const TkImageView& v, const Rect& r, i64* x0, i64* y0) {
    // The sizes are cast to signed before the subtraction because an image larger than its node
    // needs a negative offset. With a node at x = 10 and 200 wide, an image 300 wide starts at 10
    // + (200 - 300) / 2 = -40, before the pan is added.
    u64 dw = 0, dh = 0;
    display_size(v, &dw, &dh);
    *x0 = num_wrap_add(r.x + (r.w - static_cast<i64>(dw)) / 2, v.pan_x);
    *y0 = num_wrap_add(r.y + (r.h - static_cast<i64>(dh)) / 2, v.pan_y);
}

// Nearest valid index in 0..n-1. An n of 0 is handled first, as n - 1 would wrap.
u64 clamp_to(i64 v, u64 n) {
    if (v <= 0 || n == 0) return 0;
    return static_cast<u64>(v) >= n ? n - 1 : static_cast<u64>(v);
}

// The picture in the canvas's byte order: the canvas writes bytes R, G, B into window
// words read as 0x00RRGGBB, so red and blue are exchanged as for every colour the toolkit
// draws. The buffer is kept and grows only for a larger picture.
u8* g_swapped = nullptr;
u64 g_swapped_cap = 0;

// Converts the whole picture on each call into the one buffer shared by all views, so the result
// holds only until the next call or the reset. Returns null when the picture is over the byte
// limit or the allocation fails.
const u8* swapped(const TkImageView& v) {
    const u64 w = v.width, h = v.height;
    u64 bytes = 0;
    if (!num_mul_size3(w, h, 4, &bytes) || bytes > BYTES_MAX) return nullptr;
    if (g_swapped_cap < bytes) {
        // The new buffer is obtained before the old one is released, so a failed allocation leaves
        // the old buffer and its capacity consistent. Nothing is copied over, because the loop
        // below rewrites every byte that is used.
        u8* fresh = static_cast<u8*>(plat::page_alloc(bytes));
        if (fresh == nullptr) return nullptr;
        if (g_swapped != nullptr) plat::page_free(g_swapped, g_swapped_cap);
        g_swapped = fresh;
        g_swapped_cap = bytes;
    }
    const u8* in = v.pixels;
    u8* out = g_swapped;
    // The source rows must be tightly packed: the loop steps four bytes per pixel and skips no
    // padding between rows.
    for (u64 i = 0; i < w * h; ++i, in += 4, out += 4) {
        out[0] = in[2];
        out[1] = in[1];
        out[2] = in[0];
        out[3] = in[3];
    }
    return g_swapped;
}

// Draws the picture at (x0, y0) displayed as dw x dh, turned by q quarter turns: the
// transform maps the unturned picture onto the turned box.
void draw_picture(Painter* p, const ImageView* iv, u64 q, double x0, double y0, double dw,
                  double dh) {
    if (q == 0) {
        image_draw(p, iv, 0, x0, y0, dw, dh);
        return;
    }
    const double iw = static_cast<double>(iv->width), ih = static_cast<double>(iv->height);
    const bool odd = (q & 1) != 0;
    XformStack s;
    xform_stack_init(&s);
    xform_stack_translate(&s, x0, y0);
    // The scale is taken against the turned sides, so an odd turn divides the displayed width by
    // the picture's height.
    xform_stack_scale_about(&s, dw / (odd ? ih : iw), dh / (odd ? iw : ih), 0, 0);
    // A turn about the origin swings the picture out of the positive quadrant, and this shift
    // brings it back. A 300 x 200 picture turned once covers x -200..0 and y 0..300, so it moves
    // right by 200. The shift is in unscaled picture pixels because it sits inside the scale.
    xform_stack_translate(&s, q == 1 ? ih : q == 2 ? iw : 0, q == 1 ? 0 : q == 2 ? ih : iw);
    xform_stack_rotate(&s, static_cast<double>(q * 90));
    xform_draw_image(p, &s, iv, 0, 0, iw, ih, 1.0);
}

// Orders the corners so that a drag in any direction gives x0 <= x1 and y0 <= y1. Both ends are
// inclusive: dragging from (9, 4) to (3, 7) stores x 3..9 and y 4..7.
void set_selection(TkImageView& v, u64 u0, u64 v0, u64 u1, u64 v1) {
    v.sel_x0 = u0 < u1 ? u0 : u1;
    v.sel_x1 = u0 < u1 ? u1 : u0;
    v.sel_y0 = v0 < v1 ? v0 : v1;
    v.sel_y1 = v0 < v1 ? v1 : v0;
    v.has_selection = 1;
    tk_request_repaint();
}

double d(i64 v) {
    return static_cast<double>(v);
}

}  // namespace

bool tk_image_view_size(i64 slot, u64* dw, u64* dh) {
    *dw = *dh = 0;
    if (!slot_ok(slot)) return false;
    display_size(views().image[slot], dw, dh);
    return true;
}

// Undoes the centring, pan and zoom: with the image at x = 40 and zoom 200, a pointer at 47 gives
// 7 * 100 / 200 = 3. Rotation is not undone, so the result fits an unrotated view, the one case in
// which a press starts a selection.
bool tk_image_view_point(i64 slot, i64 x, i64 y, u64* u, u64* v) {
    *u = *v = 0;
    if (!slot_ok(slot)) return false;
    const TkImageView& iv = views().image[slot];
    Rect r{};
    if (!has_picture(iv) || !node_rect(iv.node, &r)) return false;
    i64 x0 = 0, y0 = 0;
    origin(iv, r, &x0, &y0);
    // A zoom of 0 shows nothing; it maps as 1 so that the division stays defined.
    const i64 zoom =
        iv.zoom == 0 ? 1 : static_cast<i64>(iv.zoom > DISPLAY_MAX ? DISPLAY_MAX : iv.zoom);
    *u = clamp_to(num_wrap_mul(num_wrap_add(x, -x0), 100) / zoom, iv.width);
    *v = clamp_to(num_wrap_mul(num_wrap_add(y, -y0), 100) / zoom, iv.height);
    return true;
}

// The first slot whose box holds the point takes the press; right and bottom edges are exclusive.
// It records what tk_image_view_drag needs, so the press must come before the moves.
i64 tk_image_view_down(i64 x, i64 y) {
    TkViews& vs = views();
    for (u64 s = 0; s < vs.image_count && s < TK_IMAGE_VIEWS; ++s) {
        TkImageView& v = vs.image[s];
        Rect r{};
        if (!node_rect(v.node, &r) || x < r.x || x >= r.x + r.w || y < r.y || y >= r.y + r.h)
            continue;
        const i64 slot = static_cast<i64>(s);
        vs.image_drag = slot;
        vs.image_drag_x = x;
        vs.image_drag_y = y;
        if (v.selection_mode == 0 || !has_picture(v) || (v.rotation & 3) != 0) {
            vs.image_selecting = 0;
            // The pan at the press is saved so that the drag can work from it rather than from the
            // previous move.
            vs.image_pan_x0 = v.pan_x;
            vs.image_pan_y0 = v.pan_y;
            return v.activate != 0 ? static_cast<i64>(v.id) : 0;
        }
        vs.image_selecting = 1;
        u64 u = 0, w = 0;
        // The result needs no check: the slot, the picture and the node were all tested above.
        tk_image_view_point(slot, x, y, &u, &w);
        vs.image_anchor_u = u;
        vs.image_anchor_v = w;
        v.has_selection = 0;
        // The press alone already selects one pixel, the anchor.
        set_selection(v, u, w, u, w);
        return 0;
    }
    return 0;
}

void tk_image_view_drag(i64 x, i64 y) {
    TkViews& vs = views();
    // Covers both no drag and a slot lost in a rebuild.
    if (!slot_ok(vs.image_drag)) return;
    TkImageView& v = vs.image[vs.image_drag];
    if (vs.image_selecting != 0) {
        u64 u = 0, w = 0;
        if (!tk_image_view_point(vs.image_drag, x, y, &u, &w)) return;
        set_selection(v, vs.image_anchor_u, vs.image_anchor_v, u, w);
        return;
    }
    // Start pan plus total pointer travel: a pan of 20, pressed at 100 and now at 130, becomes 50.
    // Repeated or skipped moves therefore add no drift.
    v.pan_x = num_wrap_add(vs.image_pan_x0, num_wrap_add(x, -vs.image_drag_x));
    v.pan_y = num_wrap_add(vs.image_pan_y0, num_wrap_add(y, -vs.image_drag_y));
    tk_request_repaint();
}

void tk_paint_image_view(u64, UiContext* ctx, UiNode* node) {
    if (tk_node_offscreen(node) || ctx == nullptr || ctx->painter == nullptr) return;
    // The callback receives just the node, so its scene index is looked up and matched against the
    // registry to find the view.
    const u64 ni = scene_index_of(tk_scene(), node);
    if (ni == SCENE_NONE) return;
    TkViews& vs = views();
    i64 slot = TK_NONE;
    for (u64 s = 0; s < vs.image_count && s < TK_IMAGE_VIEWS; ++s)
        if (vs.image[s].node == static_cast<i64>(ni)) slot = static_cast<i64>(s);
    if (slot < 0) return;
    const TkImageView& v = vs.image[slot];
    Painter* p = ctx->painter;
    const Rect r{num_f64_to_i64(node->x), num_f64_to_i64(node->y), num_f64_to_i64(node->w),
                 num_f64_to_i64(node->h)};
    const double radius = tk_input_radius();
    shape_fill_rrect(p, tk_palette_word(UI_PAL_FIELD), d(r.x), d(r.y), d(r.w), d(r.h), radius);
    u64 dw = 0, dh = 0;
    display_size(v, &dw, &dh);
    i64 x0 = 0, y0 = 0;
    origin(v, r, &x0, &y0);
    if (has_picture(v) && dw != 0 && dh != 0) {
        // The clip lasts for this block, so it cuts a zoomed or panned picture to the node but
        // does not affect the outline and border drawn later.
        CanvasClipScope clip(p->target, d(r.x), d(r.y), d(r.x + r.w), d(r.y + r.h));
        const u8* px = swapped(v);
        if (px != nullptr) {
            ImageView iv;
            image_view_init(&iv, px, static_cast<i64>(v.width), static_cast<i64>(v.height), 0);
            draw_picture(p, &iv, v.rotation & 3, d(x0), d(y0), static_cast<double>(dw),
                         static_cast<double>(dh));
        }
    }
    if (v.has_selection != 0 && has_picture(v)) {
        const u64 z = v.zoom;
        const auto at = [z](u64 c) {
            return static_cast<double>(c) * static_cast<double>(z) / 100;
        };
        const double sx = d(x0) + std::floor(at(v.sel_x0)), sy = d(y0) + std::floor(at(v.sel_y0));
        // The corners are inclusive, hence the + 1 before scaling. At zoom 200, columns 3..5 start
        // 6 pixels into the image and span 6, and the outline is made 2 wider.
        const double sw = std::floor(at(v.sel_x1 - v.sel_x0 + 1)) + 2;
        const double sh = std::floor(at(v.sel_y1 - v.sel_y0 + 1)) + 2;
        shape_stroke_rrect(p, tk_palette_word(UI_PAL_ACCENT), sx, sy, sw, sh, 0, 2);
    }
    // Drawn last so that the picture cannot cover the border.
    shape_stroke_rrect(p, tk_palette_word(UI_PAL_BORDER), d(r.x), d(r.y), d(r.w), d(r.h), radius,
                       1);
}

void tk_image_view_reset_state() {
    if (g_swapped != nullptr) plat::page_free(g_swapped, g_swapped_cap);
    g_swapped = nullptr;
    // A capacity of zero makes the next conversion allocate again instead of writing through the
    // null pointer.
    g_swapped_cap = 0;
}
