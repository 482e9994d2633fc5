/*
 * Turns a glyph into lines and quadratic curves for the raster. font_outline_glyph sets up a
 * placement and a component budget, and outline_glyph then picks the simple or the composite path.
 * A simple glyph is decoded into the caller's scratch and its contours are walked into the raster
 * before it returns, so the components of a composite can reuse the same scratch one after
 * another. Composites recurse with a combined placement, limited by both depth and budget. A false
 * result means something was damaged or over a limit, though pieces drawn before or beside it may
 * already be in the raster.
 */
#include "lib/glim/text/font_outline.h"

namespace {

bool outline_glyph(const FontFile* f, std::uint32_t id, Raster* r, std::uint32_t* scratch,
                   std::uint64_t bytes, std::uint64_t depth, const FontPlacement* pl,
                   std::uint64_t* budget) {
    if (depth > FONT_MAX_DEPTH) return false;
    // Ids above the mask carry a fallback font number. Masking the id makes the second call take
    // the normal path, so depth need not grow here.
    if (id > FONT_GLYPH_MASK) {
        const FontFile* fb = font_fallback_font(f, id);
        if (fb == nullptr) return true;
        return outline_glyph(fb, id & FONT_GLYPH_MASK, r, scratch, bytes, depth, pl, budget);
    }
    std::uint64_t off = 0, len = 0;
    // A glyph without a byte range has nothing to draw, which counts as success.
    if (!font_glyph_range(f, id, &off, &len)) return true;
    if (len < 10) return false;  // no room for the glyph header: damaged
    const std::int16_t contours = font_read_i16(f, off);
    // A negative contour count marks a composite, whose component records start right after the
    // 10-byte header.
    if (contours < 0) {
        return font_outline_composite(f, off + 10, off + len, r, scratch, bytes, depth, pl, budget);
    }
    return font_outline_simple(f, off, len, static_cast<std::uint64_t>(contours), r, scratch, bytes,
                               pl);
}

struct Point {
    double x, y;
};

// The placement formulas of font_xform_x and font_xform_y, inlined for the walk.
inline Point place(double px, double py, const FontPlacement* pl) {
    return {pl->origin_x + (pl->a * px + pl->c * py + pl->tx) * pl->scale,
            pl->origin_y - (pl->b * px + pl->d * py + pl->ty) * pl->scale};
}

// With a = d = 1 and b = c = tx = ty = 0 the bracket is exactly px (py): 1 px is px, 0 py
// a zero that leaves px as it is (a zero px is +0, and +0 + -0 is +0), as does adding
// the zero offset.
inline bool placement_is_identity(const FontPlacement* pl) {
    return pl->a == 1.0 && pl->b == 0.0 && pl->c == 0.0 && pl->d == 1.0 && pl->tx == 0.0 &&
           pl->ty == 0.0;
}
template <bool IDENTITY>
inline Point place_as(double px, double py, const FontPlacement* pl) {
    if (IDENTITY) return {pl->origin_x + px * pl->scale, pl->origin_y - py * pl->scale};
    return place(px, py, pl);
}

// Coordinates are stored as unsigned words, so the cast back to signed must come before the
// conversion to double.
template <bool IDENTITY>
inline Point map(const std::uint32_t* t, const FontPlacement* pl) {
    return place_as<IDENTITY>(static_cast<std::int32_t>(t[0]), static_cast<std::int32_t>(t[1]), pl);
}

// Midpoints are taken in font units, before the placement.
template <bool IDENTITY>
inline Point mid_units(const std::uint32_t* p, const std::uint32_t* q, const FontPlacement* pl) {
    // Adding as doubles avoids integer overflow and keeps halves: 3 and 4 give 3.5.
    const double px =
        (static_cast<double>(static_cast<std::int32_t>(p[0])) + static_cast<std::int32_t>(q[0])) /
        2.0;
    const double py =
        (static_cast<double>(static_cast<std::int32_t>(p[1])) + static_cast<std::int32_t>(q[1])) /
        2.0;
    return place_as<IDENTITY>(px, py, pl);
}

// Flags, then x, then y of a simple glyph's points from pos up to end, into triples
// (x, y, flags). False when the glyph's arrays run past end. Direct: bytes read without
// the image bounds check, for end <= the image's length.
template <bool DIRECT>
bool decode_points(const FontFile* f, std::uint64_t pos, std::uint64_t end, std::uint64_t points,
                   std::uint32_t* pts) {
    auto u8 = [f](std::uint64_t at) -> std::uint32_t {
        return DIRECT ? f->image[at] : font_read_u8(f, at);
    };
    auto i16 = [f](std::uint64_t at) -> std::int64_t {
        // Big-endian and signed: bytes FF FE give -2.
        return DIRECT ? static_cast<std::int16_t>(f->image[at] << 8 | f->image[at + 1])
                      : font_read_i16(f, at);
    };
    // Flags, with repeats never beyond the last point.
    for (std::uint64_t i = 0; i < points;) {
        if (pos >= end) return false;
        const std::uint32_t fl = u8(pos++);
        pts[3 * i + 2] = fl;
        ++i;
        // The count byte is read even when no points are left to repeat for, since the x data
        // starts after it. A count of 3 covers four points in all, the flag's own and three more.
        if ((fl & 0x08) != 0) {
            if (pos >= end) return false;
            std::uint64_t rep = u8(pos++);
            for (; rep > 0 && i < points; --rep, ++i) pts[3 * i + 2] = fl;
        }
    }
    // x, then y: bytes added or subtracted, repeats, or i16 deltas.
    for (int axis = 0; axis < 2; ++axis) {
        // The same-bit has two meanings. With the short bit it is the sign of a one-byte delta;
        // without it, set means the coordinate is unchanged and no bytes are stored, and clear
        // means a two-byte delta follows. So short with byte 5 adds 5 when the bit is set and
        // subtracts 5 when it is clear.
        const std::uint32_t short_bit = axis == 0 ? 0x02 : 0x04;
        const std::uint32_t same_bit = axis == 0 ? 0x10 : 0x20;
        std::int64_t v = 0;
        for (std::uint64_t i = 0; i < points; ++i) {
            const std::uint32_t fl = pts[3 * i + 2];
            if ((fl & short_bit) != 0) {
                if (pos >= end) return false;
                const std::int64_t dv = u8(pos++);
                v += (fl & same_bit) != 0 ? dv : -dv;
            } else if ((fl & same_bit) == 0) {
                // pos never passes end, so the subtraction cannot wrap.
                if (end - pos < 2) return false;
                v += i16(pos);
                pos += 2;
            }
            // A running 32-bit sum.
            v = static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
            pts[3 * i + static_cast<std::uint64_t>(axis)] = static_cast<std::uint32_t>(v);
        }
    }
    return true;
}

}  // namespace

double font_xform_x(double px, double py, const FontPlacement* pl) {
    return place(px, py, pl).x;
}
double font_xform_y(double px, double py, const FontPlacement* pl) {
    return place(px, py, pl).y;
}

// Sign-extends one byte: 0xFE gives -2 and 0x7F gives 127.
std::int32_t font_i8(std::uint32_t byte) {
    const std::int32_t v = static_cast<std::int32_t>(byte & 0xFF);
    return v >= 128 ? v - 256 : v;
}

// Signed fixed point with 14 fraction bits: 0x4000 gives 1.0, 0xC000 gives -1.0, and the range is
// -2 to just under 2.
double font_f2dot14(const FontFile* f, std::uint64_t off) {
    return font_read_i16(f, off) / 16384.0;
}

// Bytes for one word per contour end and three words per point: 4 points in 1 contour need 52.
std::uint64_t font_outline_scratch_need(std::uint64_t points, std::uint64_t contours) {
    return points * 12 + contours * 4;
}
void font_scratch_set(std::uint32_t* scratch, std::uint64_t index, std::uint32_t v) {
    scratch[index] = v;
}
std::uint32_t font_scratch_get(const std::uint32_t* scratch, std::uint64_t index) {
    return scratch[index];
}

bool font_outline(const FontFile* f, std::uint32_t id, Raster* r, std::uint32_t* scratch,
                  std::uint64_t scratch_bytes, std::uint64_t depth, double origin_x,
                  double origin_y, double scale) {
    return font_outline_glyph(f, id, r, scratch, scratch_bytes, depth, origin_x, origin_y, scale, 1,
                              0, 0, 1, 0, 0);
}

bool font_outline_glyph(const FontFile* f, std::uint32_t id, Raster* r, std::uint32_t* scratch,
                        std::uint64_t scratch_bytes, std::uint64_t depth, double origin_x,
                        double origin_y, double scale, double a, double b, double c, double d,
                        double tx, double ty) {
    const FontPlacement pl = {origin_x, origin_y, scale, a, b, c, d, tx, ty};
    // A fresh budget for each top-level glyph, shared by its whole tree of components.
    std::uint64_t budget = FONT_COMPONENT_BUDGET;
    return outline_glyph(f, id, r, scratch, scratch_bytes, depth, &pl, &budget);
}

// Scratch holds the contour end points first and the point triples after them. glyph_len must be
// at least 10, which outline_glyph checks, or the distance from pos to end would wrap.
bool font_outline_simple(const FontFile* f, std::uint64_t glyph_off, std::uint64_t glyph_len,
                         std::uint64_t contours, Raster* r, std::uint32_t* scratch,
                         std::uint64_t scratch_bytes, const FontPlacement* pl) {
    if (contours == 0) return true;
    const std::uint64_t end = glyph_off + glyph_len;
    // Every array of the glyph must lie inside its own bytes; a glyph that claims more
    // is damaged and left out whole.
    std::uint64_t pos = glyph_off + 10;
    // Two bytes for each contour end, plus two for the instruction length read further down.
    if (end - pos < 2 * contours + 2) return false;
    // Contour ends are point indices, so the last one plus one is the point count: a last end of 3
    // means 4 points.
    const std::uint64_t points = font_read_u16(f, pos + 2 * (contours - 1)) + std::uint64_t{1};
    if (font_outline_scratch_need(points, contours) > scratch_bytes) return false;
    for (std::uint64_t i = 0; i < contours; ++i) scratch[i] = font_read_u16(f, pos + 2 * i);
    pos += 2 * contours;
    const std::uint64_t instructions = font_read_u16(f, pos);
    pos += 2;
    // Hinting instructions are not run, only stepped over to reach the flags.
    if (end - pos < instructions) return false;
    pos += instructions;
    std::uint32_t* pts = scratch + contours;

    // The glyph's bytes lie inside the image (as every glyph from the location table's
    // checked range does): read them directly; else through the checked reads.
    const bool inside = end <= f->image_len;
    if (inside ? !decode_points<true>(f, pos, end, points, pts)
               : !decode_points<false>(f, pos, end, points, pts)) {
        return false;
    }
    std::uint64_t start = 0;
    for (std::uint64_t k = 0; k < contours; ++k) {
        const std::uint64_t last = scratch[k];
        // An end point that runs backward or beyond the decoded points drops just that contour;
        // the check also keeps the walk inside the triples.
        if (start <= last && last < points) font_walk_contour(r, pts, start, last, pl);
        start = last + 1;
    }
    return true;
}

namespace {

// The pieces of a contour, handed to the raster a run at a time.
struct PieceRun {
    // The buffer is flushed when the next piece finds it full, so the owner must call flush once
    // more after the last piece.
    static constexpr std::uint64_t CAP = 32;
    Raster* r;
    std::uint64_t n = 0;
    RasterPiece p[CAP];
    void flush() {
        raster_path(r, p, n);
        n = 0;
    }
    void add(std::uint64_t kind, Point a, Point c, Point b) {
        if (n == CAP) flush();
        // The order is start, control, end; a line passes zeros as its control point.
        p[n++] = {kind, a.x, a.y, c.x, c.y, b.x, b.y};
    }
    void line(Point a, Point b) { add(RASTER_LINE, a, Point{0.0, 0.0}, b); }
    void quad(Point a, Point c, Point b) { add(RASTER_QUAD, a, c, b); }
};

// Rebuilds a closed contour from on-curve and off-curve points (flag bit 1). Two off-curve points
// in a row imply an on-curve point midway between them. Three off-curve points A, B, C start at
// mid(A, C) and give three curves, with controls A, B and C, joined at mid(A, B) and mid(B, C).
template <bool IDENTITY>
void walk_contour(Raster* r, const std::uint32_t* points, std::uint64_t first, std::uint64_t last,
                  const FontPlacement* pl) {
    const std::uint64_t count = last - first + 1;
    // Fewer than two points enclose nothing. The order test matters as well, because count wraps
    // when last is below first.
    if (last < first || count < 2) return;
    const std::uint32_t* ps = points + 3 * first;
    const std::uint32_t* pe = points + 3 * last;
    Point p0;
    std::uint64_t k = 0;
    // The start must lie on the curve: the first point if it does, else the last, else the
    // midpoint of the two. With k at 1 the loop visits the first point at the end, which closes
    // the contour.
    if ((ps[2] & 1) != 0) {
        p0 = map<IDENTITY>(ps, pl);
        k = 1;
    } else if ((pe[2] & 1) != 0) {
        p0 = map<IDENTITY>(pe, pl);
    } else {
        p0 = mid_units<IDENTITY>(ps, pe, pl);
    }
    PieceRun run;
    run.r = r;
    Point cur = p0;
    bool pending = false;
    const std::uint32_t* q = nullptr;  // pending control point
    for (std::uint64_t i = 0; i < count; ++i) {
        std::uint64_t j = k + i;
        if (j >= count) j -= count;
        const std::uint32_t* p = points + 3 * (first + j);
        if ((p[2] & 1) != 0) {
            const Point pp = map<IDENTITY>(p, pl);
            if (pending) {
                run.quad(cur, map<IDENTITY>(q, pl), pp);
                pending = false;
            } else {
                run.line(cur, pp);
            }
            cur = pp;
        } else if (pending) {
            const Point m = mid_units<IDENTITY>(q, p, pl);
            run.quad(cur, map<IDENTITY>(q, pl), m);
            cur = m;
            q = p;
        } else {
            q = p;
            pending = true;
        }
    }
    // Still pending only when the contour started at a midpoint; the last control point then
    // curves back to the start. Otherwise cur already equals p0 and the closing line has no
    // length.
    if (pending) {
        run.quad(cur, map<IDENTITY>(q, pl), p0);
    } else {
        run.line(cur, p0);
    }
    run.flush();
}

}  // namespace

void font_walk_contour(Raster* r, const std::uint32_t* points, std::uint64_t first,
                       std::uint64_t last, const FontPlacement* pl) {
    // Chosen once per contour, so that ordinary unscaled glyphs skip the matrix arithmetic for
    // each point.
    if (placement_is_identity(pl)) {
        walk_contour<true>(r, points, first, last, pl);
    } else {
        walk_contour<false>(r, points, first, last, pl);
    }
}

bool font_outline_composite(const FontFile* f, std::uint64_t rec_off, std::uint64_t glyph_end,
                            Raster* r, std::uint32_t* scratch, std::uint64_t scratch_bytes,
                            std::uint64_t depth, const FontPlacement* pl, std::uint64_t* budget) {
    bool ok = true;
    std::uint64_t pos = rec_off;
    for (;;) {
        // The record must lie inside the glyph, and the glyph may draw only so many
        // components in all.
        if (pos > glyph_end || glyph_end - pos < 4) return false;
        const std::uint32_t fl = font_read_u16(f, pos);
        const std::uint32_t glyph = font_read_u16(f, pos + 2);
        // Flags and glyph id, the two arguments as words or bytes, then one, two or four scale
        // values. Word arguments with a full matrix need 4 + 4 + 8 = 16 bytes.
        std::uint64_t need = 4 + ((fl & 0x0001) != 0 ? 4 : 2);
        if ((fl & 0x0008) != 0) {
            need += 2;
        } else if ((fl & 0x0040) != 0) {
            need += 4;
        } else if ((fl & 0x0080) != 0) {
            need += 8;
        }
        if (glyph_end - pos < need) return false;
        // Depth alone does not bound the work, since composites that each list many composites
        // multiply at every level.
        if (*budget == 0) return false;
        --*budget;

        std::int32_t arg1 = 0, arg2 = 0;
        std::uint64_t p = pos + 4;
        if ((fl & 0x0001) != 0) {
            arg1 = font_read_i16(f, p);
            arg2 = font_read_i16(f, p + 2);
            p += 4;
        } else {
            arg1 = font_i8(font_read_u8(f, p));
            arg2 = font_i8(font_read_u8(f, p + 1));
            p += 2;
        }
        double xs = 1, s01 = 0, s10 = 0, ys = 1;
        if ((fl & 0x0008) != 0) {
            xs = ys = font_f2dot14(f, p);
        } else if ((fl & 0x0040) != 0) {
            xs = font_f2dot14(f, p);
            ys = font_f2dot14(f, p + 2);
        } else if ((fl & 0x0080) != 0) {
            xs = font_f2dot14(f, p);
            s01 = font_f2dot14(f, p + 2);
            s10 = font_f2dot14(f, p + 4);
            ys = font_f2dot14(f, p + 6);
        }
        // Point matching is not supported: such a component is placed without offset.
        const double dx = (fl & 0x0002) != 0 ? arg1 : 0;
        const double dy = (fl & 0x0002) != 0 ? arg2 : 0;
        // Applies the component's matrix and offset first and the parent's after, so the offset is
        // scaled by the parent but not by the component itself. A parent with a = 2 and tx = 10
        // and a component with xs = 0.5 and dx = 5, other terms zero, give a = 1 and tx = 20.
        const FontPlacement cp = {pl->origin_x,
                                  pl->origin_y,
                                  pl->scale,
                                  xs * pl->a + s01 * pl->c,
                                  xs * pl->b + s01 * pl->d,
                                  s10 * pl->a + ys * pl->c,
                                  s10 * pl->b + ys * pl->d,
                                  pl->tx + dx * pl->a + dy * pl->c,
                                  pl->ty + dx * pl->b + dy * pl->d};
        // A failed component is remembered but does not stop its siblings, so the rest of the
        // glyph is still drawn.
        if (!outline_glyph(f, glyph, r, scratch, scratch_bytes, depth + 1, &cp, budget)) ok = false;
        pos += need;
        // Bit 0x20 says another record follows; the check at the top of the loop then tests that
        // record against the glyph's end.
        if ((fl & 0x0020) == 0) return ok;
    }
}
