/*
 * Replaces the canvas, shape, image, effect and text functions with versions that turn their
 * arguments into text lines instead of pixels. A painter under test calls these globals; drawing
 * ends in one line on `calls`, measuring in one line on `measures`, and the small arithmetic
 * helpers supply widths, ascents and baselines that can be worked out by hand. The two records,
 * glass_ok and the single painter are shared global state, so a test must call reset() first and
 * empty the records itself between steps. Values handed back to a painter are fixed or computed
 * from the arguments, which keeps the recorded lines repeatable.
 */
#include "tests/scene_paint/fake.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "lib/glim/canvas/canvas.h"
#include "lib/glim/canvas/effect.h"
#include "lib/glim/canvas/effect_layer.h"
#include "lib/glim/canvas/glass.h"
#include "lib/glim/canvas/image.h"
#include "lib/glim/canvas/shape.h"
#include "lib/glim/canvas/shape_merge.h"
#include "lib/glim/scene/ui_paint_xf.h"
#include "lib/glim/text/text_draw.h"
#include "lib/glim/text/text_measure.h"
#include "lib/glim/text/text_shape.h"
#include "lib/glim/text/text_style.h"

namespace fake {

// Both records grow until something clears them. The fixture's take() empties this one and leaves
// `measures` alone, so a test that checks measuring twice has to clear `measures` itself.
std::vector<std::string> calls;
std::vector<std::string> measures;
bool glass_ok = false;

namespace {

// Only the addresses of these bytes matter: they give four distinct FontFace pointers that can be
// compared. Nothing here reads through them, and there is no real face behind them.
char faces[4];
Painter the_painter;

// A line holds at most 511 characters; vsnprintf cuts the rest without an error, so a very long
// text would lose its trailing style and font. Callers pass c_str() of temporaries, which live
// until the call has returned.
void log(std::vector<std::string>* to, const char* fmt, ...) {
    char b[512];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(b, sizeof b, fmt, ap);
    va_end(ap);
    to->push_back(b);
}

// The length decides where the text ends, since the data need not be terminated. The callers print
// the result through %s, however, so a zero byte inside the text ends the printed part there.
std::string quoted(const std::uint8_t* data, std::uint64_t len) {
    return "\"" + std::string(reinterpret_cast<const char*>(data), len) + "\"";
}

// Turns the current font back into its slot number by comparing pointers. A null painter, a null
// font and a pointer that is not one of the four dummy faces all come out as "f?".
std::string font_of(const Painter* p) {
    const FontFace* f = p ? p->font : nullptr;
    for (int i = 0; i < 4; ++i)
        if (f == font(i)) return "f" + std::to_string(i);
    return "f?";
}

// Counts each byte that is not a UTF-8 continuation byte (10xxxxxx). The bytes C3 A9 therefore
// count as one code point, and "Tab" as three. Malformed text is not rejected.
std::uint64_t code_points(const std::uint8_t* data, std::uint64_t len) {
    std::uint64_t n = 0;
    for (std::uint64_t i = 0; i < len; ++i)
        if ((data[i] & 0xC0) != 0x80) ++n;
    return n;
}

// Size 14 gives round(11.2) = 11 here and round(2.8) = 3 from descent(). Expected baselines in the
// tests rest on these whole numbers.
double ascent(double size) {
    return std::round(0.8 * size);
}
double descent(double size) {
    return std::round(0.2 * size);
}

// Only the size affects the width: "Options" at size 14 is 7 * 7 = 49 wide. Letter spacing, word
// spacing and weight are left out, and show up in the style text instead.
double width_of(const TextStyle* s, const std::uint8_t* data, std::uint64_t len) {
    return advance(s->size) * static_cast<double>(code_points(data, len));
}

}  // namespace

// Brings every piece of shared state back to its start, so no test depends on the one before.
// Assigning a fresh Painter first drops any font or fallback a test has changed; the faces must be
// set after it.
void reset() {
    calls.clear();
    measures.clear();
    glass_ok = false;
    the_painter = Painter{};
    the_painter.font = font(0);
    the_painter.fallback[1] = font(1);
    the_painter.fallback[3] = font(3);
}

std::vector<std::string> with(const std::string& prefix) {
    std::vector<std::string> out;
    // The match is anchored at the start of the line, so "rect" does not pick up "rrect" lines. A
    // line shorter than the prefix fails to match, and an empty prefix returns the whole record in
    // order.
    for (const std::string& c : calls)
        if (c.compare(0, prefix.size(), prefix) == 0) out.push_back(c);
    return out;
}

FontFace* font(int i) {
    // The index is not checked, so it must be 0 to 3. Equal indexes give equal pointers, which is
    // what font_of() and painter comparisons rely on.
    return reinterpret_cast<FontFace*>(&faces[i]);
}

Painter* painter() {
    return &the_painter;
}

double advance(double size) {
    return 0.5 * size;
}

// Prints the size and then just the settings that differ from text_style_init, in a fixed order so
// that lines compare exactly. Size 14 with weight 700 and italic gives "{14 w700 i}"; an untouched
// style gives "{14}".
std::string style_text(const TextStyle* s) {
    char b[256];
    std::string out = "{";
    std::snprintf(b, sizeof b, "%g", s->size);
    out += b;
    if (s->weight != 400) out += " w" + std::to_string(s->weight);
    if (s->italic) out += " i";
    if (s->letter_spacing != 0) {
        std::snprintf(b, sizeof b, " ls%g", s->letter_spacing);
        out += b;
    }
    if (s->word_spacing != 0) {
        std::snprintf(b, sizeof b, " ws%g", s->word_spacing);
        out += b;
    }
    if (s->line_height != 0) {
        std::snprintf(b, sizeof b, " lh%g", s->line_height);
        out += b;
    }
    // Kerning is on by default, so it is the absence that is printed, unlike the settings around
    // it.
    if (!s->kerning) out += " nokern";
    // The switch decides, not the colour or the width: an outline with colour 0 and width 0 is
    // still printed once it is on. Shadow and gradient below follow the same rule.
    if (s->outline_on) {
        std::snprintf(b, sizeof b, " ol:%08x/%g", s->outline_colour, s->outline_width);
        out += b;
    }
    if (s->shadow_on) {
        std::snprintf(b, sizeof b, " sh:%08x/%g,%g", s->shadow_colour, s->shadow_dx, s->shadow_dy);
        out += b;
    }
    if (s->gradient_on) {
        std::snprintf(b, sizeof b, " gr:%08x", s->gradient_colour);
        out += b;
    }
    if (s->direction) out += " dir" + std::to_string(s->direction);
    return out + "}";
}

}  // namespace fake

using fake::calls;
using fake::log;

// Canvas and painter.

Canvas* canvas_painter_target(const Painter* p) {
    return p ? p->target : nullptr;
}
FontFace* canvas_painter_font(const Painter* p) {
    return p->font;
}
void canvas_painter_set_font(Painter* p, FontFace* font) {
    p->font = font;
}
FontFace* canvas_painter_fallback_font(const Painter* p, std::uint64_t index) {
    // Slot 0 is not a fallback slot and gives null like any index above 3. After reset() slot 2 is
    // null as well, so a painter's handling of a missing fallback face can be tested.
    return index >= 1 && index <= 3 ? p->fallback[index] : nullptr;
}
double canvas_clip_x0(const Canvas*) {
    // The four limits span 1e9 in each direction, so a painter that skips what lies outside the
    // clip still makes its calls at ordinary coordinates. Pushing a clip is recorded but does not
    // narrow them.
    return -1e9;
}
double canvas_clip_y0(const Canvas*) {
    return -1e9;
}
double canvas_clip_x1(const Canvas*) {
    return 1e9;
}
double canvas_clip_y1(const Canvas*) {
    return 1e9;
}
bool canvas_push_clip(Canvas*, double x0, double y0, double x1, double y1) {
    log(&calls, "clip %g,%g %g,%g", x0, y0, x1, y1);
    return true;
}
void canvas_pop_clip(Canvas*) {
    log(&calls, "unclip");
}

// Shapes.

void shape_fill_rect(Painter*, std::uint32_t c, double x, double y, double w, double h) {
    log(&calls, "rect %08x %g,%g %gx%g", c, x, y, w, h);
}
void shape_fill_rrect(Painter*, std::uint32_t c, double x, double y, double w, double h, double r) {
    log(&calls, "rrect %08x %g,%g %gx%g r%g", c, x, y, w, h, r);
}
void shape_stroke_rrect(Painter*, std::uint32_t c, double x, double y, double w, double h, double r,
                        double g) {
    log(&calls, "stroke %08x %g,%g %gx%g r%g w%g", c, x, y, w, h, r, g);
}
void shape_gradient_rrect(Painter*, std::uint32_t c0, std::uint32_t c1, double x, double y,
                          double w, double h, double r, double dx, double dy) {
    log(&calls, "gradient %08x>%08x %g,%g %gx%g r%g d(%g,%g)", c0, c1, x, y, w, h, r, dx, dy);
}
void shape_spot_rrect(Painter*, std::uint32_t c, double x, double y, double w, double h, double r,
                      double cx, double cy, double rx, double ry) {
    log(&calls, "spot %08x %g,%g %gx%g r%g c(%g,%g) r(%g,%g)", c, x, y, w, h, r, cx, cy, rx, ry);
}
void effect_shadow_rrect(Painter*, std::uint32_t c, double x, double y, double w, double h,
                         double r, double lift, double blur) {
    log(&calls, "shadow %08x %g,%g %gx%g r%g lift %g blur %g", c, x, y, w, h, r, lift, blur);
}
void shape_check_mark_anim(Painter*, std::uint32_t c, double x, double y, double s, double t,
                           double p) {
    log(&calls, "check %08x %g,%g s%g t%g p%g", c, x, y, s, t, p);
}
void shape_dot(Painter*, std::uint32_t c, double x, double y, double d) {
    log(&calls, "dot %08x %g,%g d%g", c, x, y, d);
}
void shape_triangle_down(Painter*, std::uint32_t c, double x, double y, double s) {
    log(&calls, "triangle %08x %g,%g s%g", c, x, y, s);
}
void shape_dash(Painter*, std::uint32_t c, double x, double y, double s, double t) {
    log(&calls, "dash %08x %g,%g s%g t%g", c, x, y, s, t);
}

// Images.

void image_view_init(ImageView* v, const std::uint8_t* pixels, std::int64_t width,
                     std::int64_t height, std::int64_t stride) {
    v->pixels = pixels;
    v->width = width;
    v->height = height;
    // A stride of 0 stands for tightly packed rows of 4 bytes a pixel: a width of 4 gives a stride
    // of 16.
    v->stride = stride ? stride : width * 4;
}

// The view is cleared before the checks, so a null, unloaded or pixel-less bitmap leaves an empty
// view of size 0 rather than what the view held before.
void image_view_of_image(ImageView* v, const UiBitmap* b) {
    *v = ImageView{};
    if (!b || !b->loaded || !b->pixels) return;
    v->pixels = b->pixels;
    v->width = static_cast<std::int64_t>(b->width);
    v->height = static_cast<std::int64_t>(b->height);
    v->stride = v->width * 4;
}
void image_fit(const ImageView* v, std::uint64_t, double* ox, double* oy, double* ow, double* oh,
               double x, double y, double w, double h) {
    const double iw = static_cast<double>(v->width), ih = static_cast<double>(v->height);
    // The smaller ratio makes the whole image fit, whatever the mode argument says. A 100x50 view
    // in a 40x40 box gets s = min(0.4, 0.8) = 0.4, hence 40x20, placed 10 below the top. An empty
    // view gets s = 0, which avoids dividing by zero and yields a zero-size box at the centre.
    const double s = iw > 0 && ih > 0 ? std::fmin(w / iw, h / ih) : 0;
    *ow = iw * s;
    *oh = ih * s;
    *ox = x + (w - *ow) / 2;
    *oy = y + (h - *oh) / 2;
}
void image_draw_fit(Painter*, const ImageView* v, std::uint64_t mode, std::uint32_t tint, double x,
                    double y, double w, double h) {
    // Records the target box as the caller gave it, without running image_fit. The casts match the
    // integer types to the printf formats on every platform.
    log(&calls, "image %lldx%lld m%llu tint %08x %g,%g %gx%g", static_cast<long long>(v->width),
        static_cast<long long>(v->height), static_cast<unsigned long long>(mode), tint, x, y, w, h);
}

// Transformed drawing.

void xform_fill_rrect(Painter*, const XformStack*, std::uint32_t c, double x, double y, double w,
                      double h, double r) {
    // The transform itself is not recorded. The coordinates in the xrrect, ximage and xtext lines
    // are those from before it is applied.
    log(&calls, "xrrect %08x %g,%g %gx%g r%g", c, x, y, w, h, r);
}
void xform_draw_image_tinted(Painter*, const XformStack*, const ImageView* v, std::uint32_t tint,
                             double x, double y, double w, double h, double opacity) {
    log(&calls, "ximage %lldx%lld tint %08x %g,%g %gx%g o%g", static_cast<long long>(v->width),
        static_cast<long long>(v->height), tint, x, y, w, h, opacity);
}
double xform_draw_text(Painter*, const XformStack*, std::uint32_t c, const std::uint8_t* text,
                       std::uint64_t len, std::int32_t align, double x, double baseline,
                       double width, double size) {
    log(&calls, "xtext %s %08x a%d %g,%g w%g s%g", fake::quoted(text, len).c_str(), c, align, x,
        baseline, width, size);
    // Returns the starting x and not the end of the text, so a caller that advances by this result
    // stays where it was.
    return x;
}

// Effects: layers, merged groups and frosted glass.

bool effect_layer_push(Painter*, double x, double y, double w, double h, double margin) {
    log(&calls, "layer %g,%g %gx%g m%g", x, y, w, h, margin);
    return true;
}
void effect_layer_pop(Painter*, std::uint32_t alpha) {
    log(&calls, "unlayer %u", alpha);
}
ShapeMerge shape_merge_init(double k) {
    // Value initialisation sets the count and all shape slots to zero, so a shape that never gets
    // a colour prints as 00000000.
    ShapeMerge sm{};
    sm.k = k;
    return sm;
}
std::uint64_t shape_merge_count(const ShapeMerge* sm) {
    return sm->count;
}
bool shape_merge_add(ShapeMerge* sm, double x, double y, double w, double h, double r) {
    // Writing the tests as !(w > 0) also turns away NaN, which w <= 0 would let through. A full
    // group or an empty shape leaves the count as it was.
    if (sm->count >= SHAPE_MERGE_MAX || !(w > 0) || !(h > 0)) return false;
    const std::uint64_t i = sm->count++;
    // The arguments are stored unconverted, so the printed group shows the numbers the painter
    // passed.
    sm->cx[i] = x;
    sm->cy[i] = y;
    sm->hw[i] = w;
    sm->hh[i] = h;
    sm->radius[i] = r;
    return true;
}
void shape_merge_set_color(ShapeMerge* sm, std::uint64_t i, std::uint32_t colour) {
    // A colour can be set only for a shape already added; other indexes are ignored, which keeps
    // the write inside the used slots.
    if (i < sm->count) sm->colour[i] = colour;
}
namespace {
// Builds the line in a string, piece by piece, because a group with many shapes could outgrow the
// fixed buffer of log(). Shapes appear in the order they were added.
void log_merge(const ShapeMerge* sm, const char* head) {
    std::string out = head;
    char b[128];
    std::snprintf(b, sizeof b, " k%g", sm->k);
    out += b;
    for (std::uint64_t i = 0; i < sm->count; ++i) {
        std::snprintf(b, sizeof b, " [%g,%g %gx%g r%g %08x]", sm->cx[i], sm->cy[i], sm->hw[i],
                      sm->hh[i], sm->radius[i], sm->colour[i]);
        out += b;
    }
    calls.push_back(out);
}
}  // namespace
// The shared colour goes into the head of the line. Each shape's own colour is still listed,
// although this kind of fill takes a single one.
void shape_merge_fill(Painter*, ShapeMerge* sm, std::uint32_t colour) {
    char head[32];
    std::snprintf(head, sizeof head, "merge %08x", colour);
    log_merge(sm, head);
}
void shape_merge_fill_colors(Painter*, ShapeMerge* sm) {
    log_merge(sm, "merge colours");
}
std::uint64_t glass_quality(const UiContext* ctx) {
    const std::uint64_t q = static_cast<std::uint64_t>(ctx->theme->metrics[20]);
    // The level is held to 0, 1 or 2. A negative metric becomes a huge number in the unsigned cast
    // and so ends up as 2.
    return q > 2 ? 2 : q;
}
bool glass_draw(UiContext*, std::uint64_t slot, std::int64_t kind, double x, double y, double w,
                double h, double radius) {
    log(&calls, "glass %llu k%lld %g,%g %gx%g r%g", static_cast<unsigned long long>(slot),
        static_cast<long long>(kind), x, y, w, h, radius);
    // The line is recorded whatever the answer, so a test can set glass_ok to false and see both
    // the attempt and what the painter draws in its place.
    return fake::glass_ok;
}

// Text styles: the same copies as the text library's builders.

TextStyle* text_style_init(TextStyle* s, double size) {
    *s = TextStyle{};
    // Size, kerning and weight are the fields that do not stay zero. style_text() compares against
    // these same defaults, so a change here has to be made there too.
    s->size = size;
    s->kerning = 1;
    s->weight = 400;
    return s;
}
TextStyle* text_style_with_letter_spacing(TextStyle* d, const TextStyle* s, double px) {
    // The new style is completed in a local before d is written, so d and s may be the same
    // object. The other builders below work the same way, and calls can be chained since each
    // returns d.
    TextStyle t = *s;
    t.letter_spacing = px;
    *d = t;
    return d;
}
TextStyle* text_style_with_word_spacing(TextStyle* d, const TextStyle* s, double px) {
    TextStyle t = *s;
    t.word_spacing = px;
    *d = t;
    return d;
}
TextStyle* text_style_with_kerning(TextStyle* d, const TextStyle* s, bool on) {
    TextStyle t = *s;
    t.kerning = on ? 1 : 0;
    *d = t;
    return d;
}
TextStyle* text_style_with_weight(TextStyle* d, const TextStyle* s, std::uint64_t weight) {
    TextStyle t = *s;
    t.weight = weight;
    *d = t;
    return d;
}
TextStyle* text_style_with_italic(TextStyle* d, const TextStyle* s, std::uint64_t italic) {
    TextStyle t = *s;
    t.italic = italic;
    *d = t;
    return d;
}
TextStyle* text_style_with_line_height(TextStyle* d, const TextStyle* s, double px) {
    TextStyle t = *s;
    t.line_height = px;
    *d = t;
    return d;
}
TextStyle* text_style_with_outline(TextStyle* d, const TextStyle* s, std::uint32_t colour,
                                   double width) {
    TextStyle t = *s;
    t.outline_colour = colour;
    t.outline_width = width;
    // Turning the switch on is part of the builder; the colour and the width alone would not be
    // printed by style_text().
    t.outline_on = 1;
    *d = t;
    return d;
}
TextStyle* text_style_with_shadow(TextStyle* d, const TextStyle* s, std::uint32_t colour, double dx,
                                  double dy) {
    TextStyle t = *s;
    t.shadow_colour = colour;
    t.shadow_dx = dx;
    t.shadow_dy = dy;
    t.shadow_on = 1;
    *d = t;
    return d;
}
TextStyle* text_style_with_direction(TextStyle* d, const TextStyle* s, std::uint32_t mode) {
    TextStyle t = *s;
    t.direction = mode;
    *d = t;
    return d;
}
TextStyle* text_style_with_gradient(TextStyle* d, const TextStyle* s, std::uint32_t colour) {
    TextStyle t = *s;
    t.gradient_colour = colour;
    t.gradient_on = 1;
    *d = t;
    return d;
}

// Measuring.

double text_line_height(const Painter*, const TextStyle* s) {
    // A line height of 0 or less counts as not given. Size 14 then yields 11 + 3 = 14.
    return s->line_height > 0 ? s->line_height : fake::ascent(s->size) + fake::descent(s->size);
}
double text_measure(Painter* p, const TextStyle* s, const std::uint8_t* data, std::uint64_t len) {
    // Goes to the separate record, so a painter may measure more or less often without disturbing
    // the expected order of its drawing lines.
    log(&fake::measures, "measure %s %s %s", fake::quoted(data, len).c_str(),
        fake::style_text(s).c_str(), fake::font_of(p).c_str());
    return fake::width_of(s, data, len);
}
double text_measure_sized(Painter* p, const std::uint8_t* data, std::uint64_t len, double size) {
    // There is no style here, so the bare size stands where text_measure prints the braces. The
    // two calls can be told apart even when they give the same width.
    log(&fake::measures, "measure_sized %s %g %s", fake::quoted(data, len).c_str(), size,
        fake::font_of(p).c_str());
    return fake::advance(size) * static_cast<double>(fake::code_points(data, len));
}
double text_ascent_px(const Painter*, double size) {
    return fake::ascent(size);
}
double text_descent_px(const Painter*, double size) {
    return fake::descent(size);
}
double text_baseline_centred(const Painter*, double y, double h, double size) {
    // Centres the ascent and descent in the box and rounds to a whole pixel. With y = 0, h = 32
    // and size 14 this is trunc((32 + 11 - 3) / 2 + 0.5) = 20, the baseline seen in the tab and
    // drop-down tests.
    return std::trunc(y + (h + fake::ascent(size) - fake::descent(size)) / 2 + 0.5);
}
std::uint64_t text_count_lines(Painter* p, const TextStyle* s, const std::uint8_t* data,
                               std::uint64_t len, double width, std::uint64_t max_lines) {
    log(&fake::measures, "count %s w%g max%llu %s", fake::quoted(data, len).c_str(), width,
        static_cast<unsigned long long>(max_lines), fake::font_of(p).c_str());
    // Empty text takes no lines, and a zero, negative or NaN width is answered before it can reach
    // the division.
    if (len == 0 || !(width > 0)) return 0;
    // Word boundaries play no part: 49 units of text in a width of 20 make ceil(2.45) = 3 lines,
    // or 2 when max_lines is 2.
    const auto n = static_cast<std::uint64_t>(std::ceil(fake::width_of(s, data, len) / width));
    return n < max_lines ? n : max_lines;
}
std::uint64_t text_mask_password(const std::uint8_t* data, std::uint64_t len, std::uint8_t* out,
                                 std::uint64_t capacity) {
    std::uint64_t n = 0;
    for (std::uint64_t i = 0; i < len; ++i) {
        // Skipping continuation bytes gives one bullet for each code point, so the mask does not
        // reveal how many bytes a character takes.
        if ((data[i] & 0xC0) == 0x80) continue;
        // Space for the full three-byte bullet (U+2022 in UTF-8) is checked before any byte is
        // written, so the output never ends in half a character. A capacity of 8 holds two bullets
        // and returns 6.
        if (n + 3 > capacity) break;
        out[n++] = 0xE2;
        out[n++] = 0x80;
        out[n++] = 0xA2;
    }
    return n;
}

// Drawing.

double text_draw_ellipsis(Painter* p, const TextStyle* s, std::uint32_t c, const std::uint8_t* data,
                          std::uint64_t len, std::uint32_t align, double x, double y, double w) {
    log(&calls, "ellipsis %s %08x a%u %g,%g w%g %s %s", fake::quoted(data, len).c_str(), c, align,
        x, y, w, fake::style_text(s).c_str(), fake::font_of(p).c_str());
    // This is the right edge of the box, not the end of the text; the fake does not shorten or
    // place the text.
    return x + w;
}
std::uint64_t text_draw_wrapped(Painter* p, const TextStyle* s, std::uint32_t c,
                                const std::uint8_t* data, std::uint64_t len, std::uint32_t align,
                                double x, double y, double w, double step,
                                std::uint64_t max_lines) {
    log(&calls, "wrapped %s %08x a%u %g,%g w%g step %g n %llu %s %s",
        fake::quoted(data, len).c_str(), c, align, x, y, w, step,
        static_cast<unsigned long long>(max_lines), fake::style_text(s).c_str(),
        fake::font_of(p).c_str());
    // Answers the limit itself and not the number of lines the text would fill. text_count_lines
    // is the call that works that out.
    return max_lines;
}
