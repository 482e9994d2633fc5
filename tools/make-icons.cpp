// Writes the system's icon font, the text role /lib/icons.ttf: a TrueType font with a
// .notdef box and the power symbol at U+E0AC (the start menu's power button).
//
//   make-icons <root>          writes <root>/lib/icons.ttf
//   make-icons --check <root>  compares that file with what it would write
//
// The em is 1000 units with the baseline at its bottom (ascender 1000, descender 0):
// the toolkit draws an icon glyph into a size x size box with the baseline at the box's
// bottom edge, so a glyph centred in the em square is centred in its button. Outlines
// are quadratic; arcs come from a sine and cosine series in plain double arithmetic,
// rounded to whole units, so the bytes do not depend on the host's maths library.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/fonts/sfnt_builder.h"
#include "tools/generated_file.h"

namespace {

using sfnt::Bytes;
using sfnt::Pt;
using sfnt::W;

constexpr std::int32_t UPEM = 1000;
constexpr std::int32_t ASCENDER = 1000, DESCENDER = 0;
constexpr std::uint32_t POWER_CP = 0xE0AC;

// The power symbol: a ring open at the top with round ends, and a bar through the gap.
constexpr double CX = 500, CY = 500;          // ring centre
constexpr double R_MID = 345;                 // ring centre line
constexpr double HALF = 55;                   // half the stroke (110 units: 2 px at 18 px)
constexpr double GAP_DEG = 38;                // each side of the top, from the vertical
constexpr double BAR_Y0 = 450, BAR_Y1 = 910;  // bar, caps included

constexpr double PI = 3.14159265358979323846;

// sin and cos of an angle in degrees: reduced to [-180, 180], then a series.
void sin_cos(double deg, double* s, double* c) {
    while (deg > 180) deg -= 360;
    while (deg < -180) deg += 360;
    const double x = deg * PI / 180;
    double term_s = x, term_c = 1, sum_s = x, sum_c = 1;
    for (int k = 1; k < 20; ++k) {
        term_s *= -x * x / ((2 * k) * (2 * k + 1));
        term_c *= -x * x / ((2 * k - 1) * (2 * k));
        sum_s += term_s;
        sum_c += term_c;
    }
    *s = sum_s;
    *c = sum_c;
}

std::int32_t round_unit(double v) {
    return static_cast<std::int32_t>(v < 0 ? -static_cast<std::int64_t>(-v + 0.5)
                                           : static_cast<std::int64_t>(v + 0.5));
}

struct Vec {
    double x, y;
};

// Appends the arc O + r (cos a e1 + sin a e2) from a0 to a1 degrees (its start point is
// already in the contour): quadratic pieces of at most 20 degrees, the control point of
// each where the tangents at its ends meet.
void arc(std::vector<Pt>* c, Vec o, double r, Vec e1, Vec e2, double a0, double a1) {
    const double span = a1 - a0;
    int n = 1;
    while ((span < 0 ? -span : span) / n > 20) ++n;
    const double step = span / n;
    double hs = 0, hc = 0;
    sin_cos(step / 2, &hs, &hc);
    auto at = [&](double a, double rad, bool on) {
        double s = 0, k = 0;
        sin_cos(a, &s, &k);
        c->push_back(Pt{round_unit(o.x + rad * (k * e1.x + s * e2.x)),
                        round_unit(o.y + rad * (k * e1.y + s * e2.y)), on});
    };
    for (int i = 0; i < n; ++i) {
        const double a = a0 + step * i;
        at(a + step / 2, r / hc, false);
        at(a + step, r, true);
    }
}

Bytes power_glyph() {
    const Vec x{1, 0}, y{0, 1};
    const double start = 90 - GAP_DEG, end = 90 + GAP_DEG - 360;  // clockwise
    double s = 0, k = 0;

    // The ring: the outer edge clockwise, the round end at the left of the gap, the inner
    // edge back, the round end at the right.
    std::vector<Pt> ring;
    sin_cos(start, &s, &k);
    ring.push_back(Pt{round_unit(CX + (R_MID + HALF) * k), round_unit(CY + (R_MID + HALF) * s)});
    arc(&ring, {CX, CY}, R_MID + HALF, x, y, start, end);
    sin_cos(end, &s, &k);
    // Radial and clockwise tangent directions at the left end.
    const Vec ul{k, s}, tl{s, -k};
    arc(&ring, {CX + R_MID * k, CY + R_MID * s}, HALF, ul, tl, 0, 180);
    arc(&ring, {CX, CY}, R_MID - HALF, x, y, end, start);
    sin_cos(start, &s, &k);
    // At the right end the inner edge runs anticlockwise.
    const Vec ur{-k, -s}, tr{-s, k};
    arc(&ring, {CX + R_MID * k, CY + R_MID * s}, HALF, ur, tr, 0, 180);
    ring.pop_back();  // the closing point is the first

    // The bar: a stadium, clockwise from its lower left.
    std::vector<Pt> bar;
    const double x0 = CX - HALF, x1 = CX + HALF;
    const double top = BAR_Y1 - HALF, bottom = BAR_Y0 + HALF;
    bar.push_back(Pt{round_unit(x0), round_unit(bottom)});
    bar.push_back(Pt{round_unit(x0), round_unit(top)});
    arc(&bar, {CX, top}, HALF, x, y, 180, 0);
    bar.push_back(Pt{round_unit(x1), round_unit(bottom)});
    arc(&bar, {CX, bottom}, HALF, x, y, 0, -180);
    bar.pop_back();
    return sfnt::simple_glyph({ring, bar});
}

// The missing-glyph box: a frame, outer edge clockwise and inner edge anticlockwise.
Bytes notdef_glyph() {
    const std::int32_t x0 = 150, y0 = 100, x1 = 850, y1 = 900, t = 70;
    return sfnt::simple_glyph(
        {{{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}},
         {{x0 + t, y0 + t}, {x1 - t, y0 + t}, {x1 - t, y1 - t}, {x0 + t, y1 - t}}});
}

struct Box {
    std::int32_t x0, y0, x1, y1;
};
std::int32_t i16_at(const Bytes& b, std::size_t at) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(b[at] << 8 | b[at + 1]));
}
Box glyph_box(const Bytes& g) {
    return {i16_at(g, 2), i16_at(g, 4), i16_at(g, 6), i16_at(g, 8)};
}
std::uint32_t glyph_points(const Bytes& g) {
    const std::uint32_t contours = static_cast<std::uint32_t>(i16_at(g, 0));
    return static_cast<std::uint32_t>(i16_at(g, 10 + 2 * (contours - 1))) + 1;
}

// Format 4, one segment per code point and the closing 0xFFFF segment.
Bytes cmap_table(const std::vector<std::pair<std::uint32_t, std::uint32_t>>& map) {
    const std::uint32_t segs = static_cast<std::uint32_t>(map.size() + 1);
    std::uint32_t pow2 = 1, log2 = 0;
    while (pow2 * 2 <= segs) {
        pow2 *= 2;
        ++log2;
    }
    W sub;
    sub.u16(4).u16(0).u16(0).u16(segs * 2).u16(pow2 * 2).u16(log2).u16(segs * 2 - pow2 * 2);
    for (const auto& m : map) sub.u16(m.first);
    sub.u16(0xFFFF).u16(0);
    for (const auto& m : map) sub.u16(m.first);
    sub.u16(0xFFFF);
    for (const auto& m : map) sub.u16((m.second - m.first) & 0xFFFF);
    sub.u16(1);
    for (std::uint32_t i = 0; i < segs; ++i) sub.u16(0);
    sub.put16(2, static_cast<std::uint32_t>(sub.size()));
    W w;
    w.u16(0).u16(1).u16(3).u16(1).u32(12).bytes(sub.b);
    return w.b;
}

Bytes name_table() {
    const std::vector<std::pair<std::uint32_t, std::string>> names = {
        {1, "Kelvra Icons"}, {2, "Regular"},     {3, "Kelvra Icons Regular"},
        {4, "Kelvra Icons"}, {5, "Version 1.0"}, {6, "KelvraIcons-Regular"},
    };
    W strings;
    W w;
    const std::uint32_t n = static_cast<std::uint32_t>(names.size());
    w.u16(0).u16(n).u16(6 + 12 * n);
    for (const auto& [id, text] : names) {
        const std::uint32_t off = static_cast<std::uint32_t>(strings.size());
        for (char ch : text) strings.u16(static_cast<unsigned char>(ch));  // UTF-16BE
        w.u16(3).u16(1).u16(0x409).u16(id);
        w.u16(static_cast<std::uint32_t>(strings.size()) - off).u16(off);
    }
    w.bytes(strings.b);
    return w.b;
}

Bytes os2_table(const Box& power) {
    W w;
    w.u16(4).i16(UPEM).u16(400).u16(5).u16(0);  // version, avg width, weight, width, fsType
    w.i16(650).i16(600).i16(0).i16(75);         // subscript size and offset
    w.i16(650).i16(600).i16(0).i16(350);        // superscript
    w.i16(50).i16(300).i16(0);                  // strikeout size and position, family class
    for (int i = 0; i < 10; ++i) w.u8(0);       // PANOSE
    w.u32(0).u32(1u << 28).u32(0).u32(0);       // Unicode ranges: the Private Use Area
    w.tag("KLVR").u16(0x0040);                  // vendor, fsSelection: regular
    w.u16(POWER_CP).u16(POWER_CP);
    w.i16(ASCENDER).i16(DESCENDER).i16(0);               // typographic ascender, descender, gap
    w.u16(ASCENDER).u16(-DESCENDER);                     // Windows ascent and descent
    w.u32(1).u32(0);                                     // code pages: Latin 1
    w.i16(power.y1).i16(power.y1).u16(0).u16(0).u16(0);  // x and cap height, chars, context
    return w.b;
}

Bytes post_table() {
    W w;
    w.u32(0x00030000).u32(0).i16(-100).i16(50).u32(0);
    w.u32(0).u32(0).u32(0).u32(0);
    return w.b;
}

std::uint32_t checksum(const Bytes& b) {
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < b.size(); i += 4) {
        std::uint32_t v = 0;
        for (std::size_t k = 0; k < 4; ++k) v = v << 8 | (i + k < b.size() ? b[i + k] : 0);
        sum += v;
    }
    return sum;
}

Bytes font() {
    const std::vector<Bytes> glyphs = {notdef_glyph(), power_glyph()};
    const std::vector<std::pair<std::uint32_t, std::uint32_t>> map = {{POWER_CP, 1}};
    Box all{32767, 32767, -32768, -32768};
    std::uint32_t max_points = 0, max_contours = 0;
    W hmtx;
    for (const Bytes& g : glyphs) {
        const Box b = glyph_box(g);
        all = {std::min(all.x0, b.x0), std::min(all.y0, b.y0), std::max(all.x1, b.x1),
               std::max(all.y1, b.y1)};
        max_points = std::max(max_points, glyph_points(g));
        max_contours = std::max(max_contours, static_cast<std::uint32_t>(i16_at(g, 0)));
        hmtx.u16(UPEM).i16(b.x0);
    }
    std::int32_t min_rsb = 32767;
    for (const Bytes& g : glyphs) min_rsb = std::min(min_rsb, UPEM - glyph_box(g).x1);
    const auto [loca, glyf] = sfnt::loca_glyf(glyphs, true);

    W head;
    head.u32(0x00010000).u32(0x00010000).u32(0).u32(0x5F0F3CF5);
    head.u16(0x000B).u16(UPEM);        // flags: baseline and lsb at 0, whole ppem
    head.u32(0).u32(0).u32(0).u32(0);  // created and modified: none
    head.i16(all.x0).i16(all.y0).i16(all.x1).i16(all.y1);
    head.u16(0).u16(8).i16(2).i16(1).i16(0);  // style, lowest ppem, hint, long loca

    W hhea;
    hhea.u32(0x00010000).i16(ASCENDER).i16(DESCENDER).i16(0).u16(UPEM);
    hhea.i16(all.x0).i16(min_rsb).i16(all.x1);       // min lsb, min rsb, max extent
    hhea.i16(1).i16(0).i16(0).u32(0).u32(0).i16(0);  // caret, reserved, metric format
    hhea.u16(static_cast<std::uint32_t>(glyphs.size()));

    W maxp;
    maxp.u32(0x00010000).u16(static_cast<std::uint32_t>(glyphs.size()));
    maxp.u16(max_points).u16(max_contours).u16(0).u16(0).u16(2);
    for (int i = 0; i < 8; ++i) maxp.u16(0);

    // In tag order, as the directory wants them.
    std::vector<sfnt::Table> tables = {
        {"OS/2", os2_table(glyph_box(glyphs[1]))},
        {"cmap", cmap_table(map)},
        {"glyf", glyf},
        {"head", head.b},
        {"hhea", hhea.b},
        {"hmtx", hmtx.b},
        {"loca", loca},
        {"maxp", maxp.b},
        {"name", name_table()},
        {"post", post_table()},
    };
    const std::uint32_t n = static_cast<std::uint32_t>(tables.size());
    std::uint32_t pow2 = 1, log2 = 0;
    while (pow2 * 2 <= n) {
        pow2 *= 2;
        ++log2;
    }
    W out;
    out.u32(0x00010000).u16(n).u16(pow2 * 16).u16(log2).u16(n * 16 - pow2 * 16);
    std::uint32_t off = 12 + 16 * n;
    std::size_t head_at = 0;
    for (const sfnt::Table& t : tables) {
        if (t.tag == "head") head_at = off;
        out.tag(t.tag.c_str()).u32(checksum(t.data)).u32(off);
        out.u32(static_cast<std::uint32_t>(t.data.size()));
        off += static_cast<std::uint32_t>((t.data.size() + 3) & ~std::size_t{3});
    }
    for (const sfnt::Table& t : tables) out.bytes(t.data).pad4();
    sfnt::put32(out.b, head_at + 8, 0xB1B0AFBAu - checksum(out.b));
    return out.b;
}

}  // namespace

int main(int argc, char** argv) {
    bool check = false;
    std::string root;
    if (!generated::parse_args("make-icons", argc, argv, &check, &root)) return 2;
    return generated::write_or_check("make-icons", root + "/lib/icons.ttf", font(), check) ? 0 : 1;
}
