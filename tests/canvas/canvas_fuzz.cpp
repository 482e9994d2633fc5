// Fuzz target: arbitrary sequences of canvas, raster, shape, image and shadow calls with
// hostile numbers (NaN, infinities, huge and negative values, odd sizes and strides).
// Any out-of-bounds access or undefined arithmetic is a failure.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "lib/glim/canvas/canvas.h"
#include "lib/glim/canvas/canvas_painter.h"
#include "lib/glim/canvas/effect.h"
#include "lib/glim/canvas/image.h"
#include "lib/glim/canvas/raster.h"
#include "lib/glim/canvas/shape.h"

namespace {

// Turns the fuzzer's bytes into call arguments. It borrows the data and only moves forward; once
// the bytes run out each read gives 0, so a step that has begun can still fill in all its
// arguments.
struct Input {
    const std::uint8_t* p;
    std::size_t n;
    std::uint8_t byte() {
        if (n == 0) return 0;
        --n;
        return *p++;
    }
    // The first byte read ends up highest: 80 FF 00 00 gives 0x80FF0000, a colour with alpha 0x80.
    std::uint32_t word() {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v = v << 8 | byte();
        return v;
    }
    double num() {
        static const double special[] = {std::numeric_limits<double>::quiet_NaN(),
                                         std::numeric_limits<double>::infinity(),
                                         -std::numeric_limits<double>::infinity(),
                                         1e300,
                                         -1e300,
                                         9e15,
                                         -0.0,
                                         1e-300,
                                         0.9999999,
                                         2147483648.0};
        // The first byte either picks one of the ten special values (246..255 map to index 0..9)
        // or supplies the fraction and the scale. Changing the table's length means changing 246
        // too.
        const std::uint8_t b = byte();
        if (b >= 246) return special[b - 246];
        // The second byte is the signed whole part, and an even first byte halves the result. With
        // b = 128 and a next byte of 3 this is (3 + 0.5) * 0.5 = 1.75. Ordinary values stay
        // between -128 and 128.
        return (static_cast<std::int8_t>(byte()) + b / 256.0) * (b & 1 ? 1.0 : 0.5);
    }
};

// The state all steps draw on. Both painters are opened on the same canvas, the small one with a
// 12 x 10 size, and the raster works in the cells buffer, so cells must not be resized once its
// pointer has been attached.
struct World {
    Canvas canvas;
    Painter painter, small;
    std::vector<double> cells;
    Raster raster;
    World() {
        canvas_clear_record(&canvas);
        canvas_alloc(&canvas, 48, 40);
        canvas_painter_init(&painter);
        canvas_painter_open(&painter, &canvas, 48, 40);
        canvas_painter_init(&small);
        canvas_painter_open(&small, &canvas, 12, 10);
        cells.assign(64 * 64, 0.0);
        raster_init(&raster);
        raster_attach(&raster, cells.data(), cells.size() * sizeof(double));
    }
};

}  // namespace

// Runs one input as a little program: each step takes a byte for the painter, a byte for the
// operation, then whatever arguments that operation reads. Results are mostly ignored, as the
// check is that nothing crashes or traps.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Built once and reused, so pixels carry over from one input to the next. The raster reset
    // below and the pops at the end stop old paths and clips from carrying over as well.
    static World* w = new World();
    Input in{data, size};
    int pushes = 0;
    raster_reset(&w->raster, 0, 0, 0, 0);
    for (int step = 0; step < 64 && in.n > 0; ++step) {
        Painter* p = in.byte() & 1 ? &w->painter : &w->small;
        switch (in.byte() % 16) {
            case 0:
                // Sizes reach 69 x 69 = 4761 cells, more than the 4096 attached, so requests too
                // large for the buffer are tried too.
                raster_reset(&w->raster, in.byte() % 70, in.byte() % 70, in.num(), in.num());
                break;
            case 1:
                raster_line_to(&w->raster, in.num(), in.num(), in.num(), in.num());
                break;
            case 2:
                raster_quad(&w->raster, in.num(), in.num(), in.num(), in.num(), in.num(), in.num());
                break;
            case 3:
                raster_cubic(&w->raster, in.num(), in.num(), in.num(), in.num(), in.num(), in.num(),
                             in.num(), in.num());
                break;
            case 4:
                raster_finish_flat(&w->raster, in.byte() % 70, in.byte() % 70);
                break;
            case 5:
                // Coverage is read only from a raster marked finished; otherwise the step does
                // nothing and consumes no argument bytes.
                if (w->raster.finished)
                    canvas_fill_coverage(&w->canvas, &w->raster,
                                         static_cast<std::int8_t>(in.byte()),
                                         static_cast<std::int8_t>(in.byte()), in.word());
                break;
            case 6:
                canvas_push_clip(&w->canvas, in.num(), in.num(), in.num(), in.num());
                // Counted even when the clip stack is full and the push is refused. The count is
                // therefore never below the real level, and a surplus pop finds level 0, where it
                // has no effect.
                ++pushes;
                break;
            case 7:
                if (pushes > 0) {
                    canvas_pop_clip(&w->canvas);
                    --pushes;
                }
                break;
            case 8:
                canvas_fill_rect(&w->canvas, in.word(), in.num(), in.num(), in.num(), in.num());
                break;
            case 9: {
                const std::uint32_t c = in.word();
                // Initialisers in one declaration run left to right, so these five take their
                // bytes in this order. Reads inside a call's argument list have no such fixed
                // order.
                const double x = in.num(), y = in.num(), ww = in.num(), hh = in.num(), r = in.num();
                switch (in.byte() % 4) {
                    case 0:
                        shape_fill_rrect(p, c, x, y, ww, hh, r);
                        break;
                    case 1:
                        shape_stroke_rrect(p, c, x, y, ww, hh, r, in.num());
                        break;
                    case 2:
                        shape_gradient_rrect(p, c, in.word(), x, y, ww, hh, r, in.num(), in.num());
                        break;
                    default:
                        shape_spot_rrect(p, c, x, y, ww, hh, r, in.num(), in.num(), in.num(),
                                         in.num());
                        break;
                }
                break;
            }
            case 10: {
                // A view honest about its buffer, or one that is invalid by its own fields.
                const std::int64_t iw = static_cast<std::int8_t>(in.byte()) % 33;
                const std::int64_t ih = static_cast<std::int8_t>(in.byte()) % 33;
                // A multiple of 4 from -512 to 508 bytes, so negative and too short strides occur
                // as well.
                const std::int64_t stride = static_cast<std::int8_t>(in.byte()) * 4;
                std::vector<std::uint8_t> px(4096);
                for (std::size_t i = 0; i < 64; ++i) px[i * 7 % 4096] = in.byte();
                ImageView v;
                image_view_init(&v, px.data(), iw, ih, stride);
                // A view can pass its own checks and still describe more than the 4096 bytes here:
                // 32 rows at stride 508 with width 32 need 31 * 508 + 128 = 15876. Those are
                // skipped, while invalid views go on to the draw calls, which have to cope with
                // them.
                if (image_view_valid(&v) &&
                    (v.height - 1) * v.stride + v.width * 4 > static_cast<std::int64_t>(px.size()))
                    break;
                const double x = in.num(), y = in.num(), ww = in.num(), hh = in.num();
                if (in.byte() & 1)
                    image_draw(p, &v, in.word(), x, y, ww, hh);
                else
                    image_draw_fit(p, &v, in.byte() % 3, in.word(), x, y, ww, hh);
                double fx, fy, fw, fh;
                image_fit(&v, in.byte() % 3, &fx, &fy, &fw, &fh, x, y, ww, hh);
                break;
            }
            case 11:
                effect_shadow_rrect(p, in.word(), in.num(), in.num(), in.num(), in.num(), in.num(),
                                    in.num(), in.num());
                break;
            case 12: {
                const double x = in.num(), y = in.num(), s = in.num() / 8;
                shape_check_mark_anim(p, in.word(), x, y, s, in.num() / 8, in.num());
                // fmod keeps a huge size below 64 in magnitude, and turns an infinite one into
                // NaN.
                shape_triangle(p, in.byte(), in.word(), x, y, std::fmod(s, 64.0));
                shape_dash(p, in.word(), x, y, s, in.num());
                break;
            }
            case 13: {
                double ox, oy;
                shape_begin_box(p, &ox, &oy, in.byte() & 1, in.num(), in.num(), in.num(), in.num(),
                                in.num());
                break;
            }
            case 14:
                // Positions up to 63 go past the 48 x 40 canvas on both axes, so the bounds check
                // is exercised.
                canvas_put_px(&w->canvas, in.word() % 64, in.word() % 64, in.word(), in.num());
                break;
            default: {
                double v = 0;
                // Coordinates up to 255 lie far outside any raster size set above. A NaN in one of
                // the four reads survives the sum, so one test after the loop is enough.
                for (int i = 0; i < 4; ++i) v += raster_cov_at(&w->raster, in.byte(), in.byte());
                if (v != v) __builtin_trap();  // coverage is never NaN
                break;
            }
        }
    }
    while (pushes-- > 0) canvas_pop_clip(&w->canvas);
    return 0;
}
