// Draws the demo root's app icons and writes them as bundle symbol files: "ZYMB", u32
// width, u32 height (little-endian), then width x height RGBA pixels with straight alpha.
// Icons are 32 x 32 (the 1,024 pixels a bundle's symbol buffer holds).
//
//   make-symbols <root>          writes <root>/apps/<name>.bdl/symbol
//   make-symbols --check <root>  compares those files with what it would write
//
// All geometry is integer arithmetic on a 4 x 4 subpixel grid, so every compiler gives
// the same bytes.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "tools/generated_file.h"

namespace {

// Rasterises small icons from yes-or-no shape tests and stores each as a symbol file. A Shape is
// built from grid units and answers for one sample point; Icon::draw asks it 16 times per pixel
// and blends the colour by the share of hits. Each recipe in icons() starts from a coloured tile
// and paints over it, so the order of draw calls decides what stays visible. main runs the recipes
// one by one and hands their bytes to the shared write-or-compare helper.
constexpr int SIZE = 32;
constexpr int SUB = 4;            // subpixels per pixel and axis
constexpr int GRID = SIZE * SUB;  // 128: coordinates below are in this grid

// Channels are 0..255 but held as int, so the products in draw don't overflow.
struct Rgba {
    int r, g, b, a;
};

using Shape = std::function<bool(int x, int y)>;  // x, y: subpixel centres * 2

// Starts fully transparent, so pixels that no shape touches stay 0, 0, 0, 0. Pixels are stored row
// by row from the top.
struct Icon {
    std::vector<Rgba> px = std::vector<Rgba>(SIZE * SIZE, Rgba{0, 0, 0, 0});

    // Composites a shape in colour c over the icon, with coverage from 16 subsamples.
    void draw(const Shape& s, Rgba c) {
        for (int py = 0; py < SIZE; ++py) {
            for (int px_ = 0; px_ < SIZE; ++px_) {
                int cov = 0;
                for (int sy = 0; sy < SUB; ++sy) {
                    for (int sx = 0; sx < SUB; ++sx) {
                        // Subsample centres on a doubled grid keep everything integer.
                        const int x = (px_ * SUB + sx) * 2 + 1;
                        // Samples take the odd values 1..255 (row 31, sy 3: 127 * 2 + 1 = 255),
                        // while shape edges are even, so no sample lies on a rectangle's edge.
                        const int y = (py * SUB + sy) * 2 + 1;
                        if (s(x, y)) ++cov;
                    }
                }
                if (cov == 0) continue;
                Rgba& d = px[py * SIZE + px_];
                // An opaque colour hitting 8 of 16 samples gets 255 * 8 / 16 = 127.
                const int sa = c.a * cov / (SUB * SUB);  // 0..255
                // Over an opaque pixel this is exactly 255 - sa, so opaque stays opaque: 127 + 128
                // = 255.
                const int da = d.a * (255 - sa) / 255;   // what shows through
                const int oa = sa + da;
                // A faint or transparent colour over an empty pixel can give 0, which must not
                // reach the divisions below.
                if (oa == 0) continue;
                // Alpha-weighted mean, rounded by oa / 2. Over an empty pixel da is 0 and the
                // result is c itself, so edge pixels keep the pure colour and only their alpha
                // drops.
                d.r = (c.r * sa + d.r * da + oa / 2) / oa;
                d.g = (c.g * sa + d.g * da + oa / 2) / oa;
                d.b = (c.b * sa + d.b * da + oa / 2) / oa;
                d.a = oa;
            }
        }
    }

    // Gives 12 header bytes and 4,096 pixel bytes. Shifting out the low byte first makes the order
    // independent of the host.
    std::vector<unsigned char> bytes() const {
        std::vector<unsigned char> out = {'Z', 'Y', 'M', 'B'};
        auto u32 = [&](std::uint32_t v) {
            for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
        };
        u32(SIZE);
        u32(SIZE);
        for (const Rgba& p : px) {
            out.push_back(static_cast<unsigned char>(p.r));
            out.push_back(static_cast<unsigned char>(p.g));
            out.push_back(static_cast<unsigned char>(p.b));
            out.push_back(static_cast<unsigned char>(p.a));
        }
        return out;
    }
};

// Shapes, in grid units (0..128); the predicates get doubled coordinates.
Shape rect(int x0, int y0, int x1, int y1) {
    // Half-open on both axes, so rectangles that abut share no sample. Values are captured by copy
    // because the predicate outlives this call.
    return [=](int x, int y) { return x >= 2 * x0 && x < 2 * x1 && y >= 2 * y0 && y < 2 * y1; };
}
Shape rrect(int x0, int y0, int x1, int y1, int r) {
    return [=](int x, int y) {
        if (x < 2 * x0 || x >= 2 * x1 || y < 2 * y0 || y >= 2 * y1) return false;
        // Clamps the sample to the corner centres; the distance to that point then decides. For
        // the tile (4, 4, 124, 124, 26), sample (9, 9) clamps to (60, 60): 51 * 51 * 2 = 5202
        // exceeds 4 * 26 * 26 = 2704, so it is outside.
        const int cx = x < 2 * (x0 + r) ? 2 * (x0 + r) : x > 2 * (x1 - r) ? 2 * (x1 - r) : x;
        const int cy = y < 2 * (y0 + r) ? 2 * (y0 + r) : y > 2 * (y1 - r) ? 2 * (y1 - r) : y;
        const long dx = x - cx, dy = y - cy;
        return dx * dx + dy * dy <= 4L * r * r;
    };
}
Shape disc(int cx, int cy, int r) {
    return [=](int x, int y) {
        const long dx = x - 2 * cx, dy = y - 2 * cy;
        // The factor 4 is the doubled radius squared, matching the doubled coordinates.
        return dx * dx + dy * dy <= 4L * r * r;
    };
}
Shape ring(int cx, int cy, int r_out, int r_in) {
    return [=](int x, int y) {
        const long dx = x - 2 * cx, dy = y - 2 * cy, d = dx * dx + dy * dy;
        // The inner edge is excluded, so a ring and a disc of radius r_in share no sample.
        return d <= 4L * r_out * r_out && d > 4L * r_in * r_in;
    };
}
// Filled ellipse with half axes a (x) and b (y).
Shape ellipse(int cx, int cy, int a, int b) {
    return [=](int x, int y) {
        const long dx = x - 2 * cx, dy = y - 2 * cy, aa = 4L * a * a, bb = 4L * b * b;
        // The ellipse equation multiplied through by aa * bb, which avoids division.
        return dx * dx * bb + dy * dy * aa <= aa * bb;
    };
}
// A segment of the given half width (round caps).
Shape line(int x0, int y0, int x1, int y1, int hw) {
    return [=](int x, int y) {
        const long ax = 2 * x0, ay = 2 * y0, bx = 2 * x1, by = 2 * y1;
        const long vx = bx - ax, vy = by - ay, wx = x - ax, wy = y - ay;
        const long len2 = vx * vx + vy * vy;
        long t = vx * wx + vy * wy;  // projection * len2
        // Clamping the projection to the segment makes the end points the nearest ones beyond it,
        // which rounds the caps.
        if (t < 0) t = 0;
        if (t > len2) t = len2;
        // Distance squared from the point to a + v * t / len2, scaled by len2^2.
        const long ex = wx * len2 - vx * t, ey = wy * len2 - vy * t;
        // With both ends equal, the scaled distance and limit would both be 0 and every point
        // would pass, so this case is tested as a disc.
        if (len2 == 0) return wx * wx + wy * wy <= 4L * hw * hw;
        const long lim = 2L * hw * len2;
        // For line(64, 64, 64, 36, 4) and sample (133, 101), len2 is 3136, ex is 5 * 3136 = 15680
        // and ey is 0; the limit is 8 * 3136 = 25088, so it is inside.
        return ex * ex + ey * ey <= lim * lim;
    };
}
// Triangle by its three corners (either winding).
Shape tri(int x0, int y0, int x1, int y1, int x2, int y2) {
    return [=](int x, int y) {
        auto side = [&](long ax, long ay, long bx, long by) {
            return (bx - ax) * (y - ay) - (by - ay) * (x - ax);
        };
        const long a = side(2 * x0, 2 * y0, 2 * x1, 2 * y1);
        const long b = side(2 * x1, 2 * y1, 2 * x2, 2 * y2);
        const long c = side(2 * x2, 2 * y2, 2 * x0, 2 * y0);
        // Each cross product tells which side of an edge the point is on; inside, all three agree
        // in sign. Zero counts for both windings, so edge points belong to the triangle.
        return (a >= 0 && b >= 0 && c >= 0) || (a <= 0 && b <= 0 && c <= 0);
    };
}
Shape minus(Shape a, Shape b) {
    return [=](int x, int y) { return a(x, y) && !b(x, y); };
}

constexpr Rgba WHITE{255, 255, 255, 255};
// Splits 0xRRGGBB and makes it opaque: 0xF08A24 gives 240, 138, 36.
Rgba rgb(std::uint32_t v) {
    return Rgba{static_cast<int>(v >> 16 & 255), static_cast<int>(v >> 8 & 255),
                static_cast<int>(v & 255), 255};
}

Icon base(std::uint32_t colour) {
    Icon ic;
    // Leaves a margin of 4 units, one pixel, on each side.
    ic.draw(rrect(4, 4, GRID - 4, GRID - 4, 26), rgb(colour));
    return ic;
}

// make draws only when called, so building the list renders nothing.
struct Def {
    const char* bundle;
    std::function<Icon()> make;
};

std::vector<Def> icons() {
    return {
        {"calculator",
         [] {
             Icon ic = base(0xF08A24);
             ic.draw(rrect(28, 24, 100, 46, 6), WHITE);
             for (int r = 0; r < 3; ++r) {
                 for (int c = 0; c < 3; ++c) {
                     // Columns start at 28, 54 and 80 and are 20 wide, so the last ends at 100,
                     // flush with the display above.
                     ic.draw(rrect(28 + c * 26, 54 + r * 18, 48 + c * 26, 68 + r * 18, 4),
                             rgb(c == 2 ? 0xFFE2C2 : 0xFFFFFF));
                 }
             }
             return ic;
         }},
        {"files",
         [] {
             Icon ic = base(0x2F6FDB);
             ic.draw(rrect(22, 34, 62, 52, 6), rgb(0xF6C445));
             // Drawn after the tab, whose lower part it covers from y 44.
             ic.draw(rrect(22, 44, 106, 98, 8), rgb(0xFFD65C));
             return ic;
         }},
        {"terminal",
         [] {
             Icon ic = base(0x23272E);
             ic.draw(line(34, 44, 56, 64, 6), rgb(0x7CE38B));
             ic.draw(line(56, 64, 34, 84, 6), rgb(0x7CE38B));
             ic.draw(rrect(62, 80, 94, 90, 4), WHITE);
             return ic;
         }},
        {"editor",
         [] {
             Icon ic = base(0x16A394);
             ic.draw(rrect(34, 22, 94, 106, 6), WHITE);
             for (int i = 0; i < 5; ++i) {
                 ic.draw(rrect(44, 36 + i * 13, i == 4 ? 68 : 84, 42 + i * 13, 3), rgb(0x7A8A99));
             }
             return ic;
         }},
        {"settings",
         [] {
             Icon ic = base(0x6B7480);
             for (int i = 0; i < 8; ++i) {
                 static const int dx[8] = {0, 23, 32, 23, 0, -23, -32, -23};
                 static const int dy[8] = {-32, -23, 0, 23, 32, 23, 0, -23};
                 // The discs sit about 32 units from the centre and reach in to 23, so they
                 // overlap the ring's outer edge at 30 but leave its hole of 12 open.
                 ic.draw(disc(64 + dx[i], 64 + dy[i], 9), WHITE);
             }
             ic.draw(ring(64, 64, 30, 12), WHITE);
             return ic;
         }},
        {"browser",
         [] {
             Icon ic = base(0x1E88E5);
             const Shape globe = disc(64, 64, 37);
             ic.draw(ring(64, 64, 40, 34), WHITE);
             // Subtracting the smaller ellipse leaves only an outline, 6 units thick at the sides
             // and 5 at top and bottom.
             ic.draw(minus(ellipse(64, 64, 19, 38), ellipse(64, 64, 13, 33)), WHITE);
             ic.draw(rect(61, 26, 67, 102), WHITE);
             // Clipping to radius 37 ends the bars within the outline's band of 34..40, so they
             // don't stick out.
             ic.draw([=](int x, int y) { return globe(x, y) && rect(24, 61, 104, 67)(x, y); },
                     WHITE);
             ic.draw([=](int x, int y) { return globe(x, y) && rect(24, 43, 104, 48)(x, y); },
                     WHITE);
             ic.draw([=](int x, int y) { return globe(x, y) && rect(24, 80, 104, 85)(x, y); },
                     WHITE);
             return ic;
         }},
        {"mail",
         [] {
             Icon ic = base(0xD93A3A);
             ic.draw(rrect(22, 36, 106, 94, 6), WHITE);
             ic.draw(line(26, 42, 64, 70, 4), rgb(0xD93A3A));
             ic.draw(line(64, 70, 102, 42, 4), rgb(0xD93A3A));
             return ic;
         }},
        {"music",
         [] {
             Icon ic = base(0x8E44AD);
             ic.draw(disc(46, 88, 12), WHITE);
             ic.draw(disc(88, 80, 12), WHITE);
             ic.draw(rect(54, 34, 60, 88), WHITE);
             ic.draw(rect(96, 26, 102, 80), WHITE);
             // This triangle and the next share the diagonal from (54, 34) to (102, 36) and
             // together form the slanted beam.
             ic.draw(tri(54, 34, 102, 22, 102, 36), WHITE);
             ic.draw(tri(54, 34, 54, 46, 102, 36), WHITE);
             return ic;
         }},
        {"photos",
         [] {
             Icon ic = base(0x4FB3E8);
             ic.draw(disc(88, 42, 11), rgb(0xFFE066));
             ic.draw(tri(18, 104, 54, 52, 90, 104), rgb(0x2E7D32));
             ic.draw(tri(52, 104, 82, 66, 110, 104), rgb(0x43A047));
             return ic;
         }},
        {"taskmgr",
         [] {
             Icon ic = base(0x2E9E5B);
             static const int h[4] = {30, 52, 40, 64};
             for (int i = 0; i < 4; ++i) {
                 // Bars share the base line y 100; a height of 30 puts the top at 70.
                 ic.draw(rrect(26 + i * 20, 100 - h[i], 40 + i * 20, 100, 3), WHITE);
             }
             return ic;
         }},
        {"installer",
         [] {
             Icon ic = base(0x8D6E63);
             ic.draw(rrect(28, 70, 100, 102, 6), WHITE);
             ic.draw(rect(58, 22, 70, 66), WHITE);
             ic.draw(tri(42, 56, 86, 56, 64, 80), WHITE);
             ic.draw(rect(58, 78, 70, 84), rgb(0x8D6E63));
             return ic;
         }},
        {"store",
         [] {
             Icon ic = base(0xE0457B);
             ic.draw(rrect(28, 46, 100, 104, 8), WHITE);
             // Cutting away everything from y 46 down leaves a half ring whose ends meet the top
             // of the body.
             ic.draw(minus(ring(64, 46, 20, 14), rect(0, 46, GRID, GRID)), WHITE);
             ic.draw(disc(50, 62, 4), rgb(0xE0457B));
             ic.draw(disc(78, 62, 4), rgb(0xE0457B));
             return ic;
         }},
        {"launcher",
         [] {
             Icon ic = base(0x3D5AFE);
             for (int r = 0; r < 2; ++r) {
                 for (int c = 0; c < 2; ++c) {
                     ic.draw(rrect(32 + c * 36, 32 + r * 36, 60 + c * 36, 60 + r * 36, 6), WHITE);
                 }
             }
             return ic;
         }},
        {"clock",
         [] {
             Icon ic = base(0x263A5C);
             ic.draw(disc(64, 64, 40), WHITE);
             ic.draw(line(64, 64, 64, 36, 4), rgb(0x263A5C));
             ic.draw(line(64, 64, 84, 72, 4), rgb(0x263A5C));
             // Drawn last to cover the point where the hands meet.
             ic.draw(disc(64, 64, 6), rgb(0xE53935));
             return ic;
         }},
        {"calendar",
         [] {
             Icon ic = base(0xF4F4F4);
             ic.draw(rrect(4, 4, GRID - 4, 40, 26), rgb(0xE53935));
             // The band above is 36 high, less than twice its radius of 26, so only its top
             // corners follow the tile; this rectangle squares off the rest.
             ic.draw(rect(4, 26, GRID - 4, 40), rgb(0xE53935));
             for (int r = 0; r < 3; ++r) {
                 for (int c = 0; c < 4; ++c) {
                     ic.draw(rrect(24 + c * 22, 52 + r * 20, 38 + c * 22, 64 + r * 20, 3),
                             rgb(r == 1 && c == 2 ? 0xE53935 : 0x9AA3AD));
                 }
             }
             return ic;
         }},
        {"notes",
         [] {
             Icon ic = base(0xF9C846);
             for (int i = 0; i < 4; ++i) {
                 ic.draw(rrect(28, 38 + i * 16, i == 3 ? 72 : 100, 44 + i * 16, 3), rgb(0x6D5A1E));
             }
             return ic;
         }},
    };
}

}  // namespace

int main(int argc, char** argv) {
    bool check = false;
    std::string root;
    if (!generated::parse_args("make-symbols", argc, argv, &check, &root)) return 2;
    // Failures are counted rather than ending the loop, so one run reports every bad file. The
    // exit code is 2 for bad usage, 1 for any failure, else 0.
    int bad = 0;
    for (const Def& d : icons()) {
        // The bundle directory must already exist, as opening a file for writing doesn't create
        // it.
        const std::string path = root + "/apps/" + d.bundle + ".bdl/symbol";
        if (!generated::write_or_check("make-symbols", path, d.make().bytes(), check)) ++bad;
    }
    return bad == 0 ? 0 : 1;
}
