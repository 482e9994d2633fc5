// Fuzz target over the effects: transformed shapes and images under arbitrary matrices
// (NaN, infinities and huge values included), merged groups in every mode, nested
// layers, the blur kernels and the glass panel with arbitrary parameters, on a small
// canvas.
#include <cstdint>
#include <cstring>

#include "lib/glim/canvas/blur.h"
#include "lib/glim/canvas/canvas.h"
#include "lib/glim/canvas/canvas_painter.h"
#include "lib/glim/canvas/effect_layer.h"
#include "lib/glim/canvas/glass.h"
#include "lib/glim/canvas/shape_merge.h"
#include "lib/glim/canvas/xform.h"
#include "lib/glim/canvas/xform_draw.h"

namespace {

// Hands out the input byte by byte and returns zeros once it is used up, so an operation that has
// begun can always complete its parameters. It borrows the data and must not outlive it. The empty
// check comes before the decrement because n is unsigned and would wrap.
struct Reader {
    const std::uint8_t* p;
    std::size_t n;
    std::uint8_t u8() {
        if (n == 0) return 0;
        --n;
        return *p++;
    }
    // The first byte read ends up on top. If only the byte 01 is left, the result is
    // 0x0100000000000000.
    std::uint64_t u64() {
        std::uint64_t v = 0;
        for (int i = 0; i < 8; ++i) v = v << 8 | u8();
        return v;
    }
    // Mostly small values, sometimes any bit pattern.
    double f64() {
        const std::uint8_t k = u8();
        // 200 of the 256 selector values lead here. One byte gives a signed whole part and another
        // adds 256ths, so the range is -128 to just under 128: -2 with 64 gives -1.75.
        if (k < 200)
            return (static_cast<double>(static_cast<std::int8_t>(u8())) * 256 + u8()) / 256;
        double d;
        const std::uint64_t bits = u64();
        // Copying the bytes turns the pattern into a double without an aliasing pointer cast.
        std::memcpy(&d, &bits, sizeof d);
        return d;
    }
};

Canvas g_canvas;
Painter g_painter;
bool g_ready = false;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Setup happens once per process and the flag is set only after both steps succeed. Later
    // inputs draw over whatever pixels earlier ones left.
    if (!g_ready) {
        canvas_clear_record(&g_canvas);
        if (!canvas_alloc(&g_canvas, 64, 48)) return 0;
        canvas_painter_init(&g_painter);
        if (!canvas_painter_open(&g_painter, &g_canvas, 64, 48)) return 0;
        g_ready = true;
    }
    Reader r{data, size};
    std::uint8_t image[8 * 8 * 4];
    // The image takes the first 256 bytes. An input of that size or less leaves nothing for the
    // loop below, so no operation runs.
    for (auto& b : image) b = r.u8();
    ImageView view;
    image_view_init(&view, image, 8, 8, 0);
    // Counts pushes that have no pop yet. The loop at the end closes the remainder, so layers
    // opened by one input do not stay open on the shared painter for the next.
    std::uint64_t open_layers = 0;
    for (int op = 0; op < 24 && r.n > 0; ++op) {
        switch (r.u8() % 8) {
            case 0: {
                XformStack s = xform_stack_init();
                xform_stack_concat(&s, Xform{r.f64(), r.f64(), r.f64(), r.f64(), r.f64(), r.f64()});
                xform_fill_rrect(&g_painter, &s, static_cast<std::uint32_t>(r.u64()), r.f64(),
                                 r.f64(), r.f64(), r.f64(), r.f64());
                break;
            }
            case 1: {
                XformStack s = xform_stack_init();
                xform_stack_rotate_about(&s, r.f64() * 40, r.f64(), r.f64());
                xform_stack_scale_about(&s, r.f64(), r.f64(), r.f64(), r.f64());
                xform_draw_image_tinted(&g_painter, &s, &view, static_cast<std::uint32_t>(r.u64()),
                                        r.f64(), r.f64(), r.f64(), r.f64(), r.f64());
                xform_hit_rect(&s, r.f64(), r.f64(), r.f64(), r.f64(), r.f64(), r.f64());
                break;
            }
            case 2: {
                ShapeMerge sm = shape_merge_init(r.f64());
                sm.mode = r.u8() % 5;
                // Zero is possible, so a merge without any shapes is drawn too.
                const int n = r.u8() % 6;
                for (int i = 0; i < n; ++i) {
                    shape_merge_add(&sm, r.f64() * 8, r.f64() * 8, r.f64() * 8, r.f64() * 8,
                                    r.f64());
                    shape_merge_set_color(&sm, sm.count - 1, static_cast<std::uint32_t>(r.u64()));
                }
                shape_merge_draw(&g_painter, &sm, static_cast<std::uint32_t>(r.u64()), r.u8() & 1,
                                 r.u8() & 1);
                break;
            }
            case 3:
                effect_layer_push(&g_painter, r.f64() * 8, r.f64() * 8, r.f64() * 8, r.f64() * 8,
                                  r.f64());
                ++open_layers;
                break;
            case 4:
                if (open_layers > 0) {
                    effect_layer_pop(&g_painter, r.u8());
                    --open_layers;
                }
                break;
            case 5: {
                // The buffers fit the largest size drawn below, 12 by 9, with one sum per column.
                // Raising either modulus requires larger arrays, while smaller sizes use only the
                // front part.
                std::uint32_t px[12 * 9], tmp[12 * 9];
                std::uint64_t sums[12];
                for (auto& v : px) v = static_cast<std::uint32_t>(r.u64());
                box2(px, tmp, sums, 1 + r.u8() % 12, 1 + r.u8() % 9, r.u8());
                blur_gauss(px, 1 + r.u8() % 12, 1 + r.u8() % 9, r.f64());
                glass_saturate(px, 12 * 9, static_cast<std::int64_t>(r.u64()));
                break;
            }
            case 6: {
                // The state lives on across operations and inputs, so a render can meet whatever
                // an earlier one with other parameters left in it.
                static GlassState st;
                static bool init = false;
                if (!init) {
                    glass_state_init(&st);
                    init = true;
                }
                GlassParams p;
                glass_preset(&p, r.u8() % 4, r.u8() % 3, r.u8() & 1);
                // Treats the parameters as a run of 64-bit words beginning at kind. The indices 0
                // to 17 used below depend on that layout, so adding, removing or resizing a member
                // means revisiting the 18.
                std::int64_t* words = &p.kind;
                for (int i = 0; i < 3; ++i) {
                    const std::uint8_t at = r.u8() % 18;
                    // The first three words keep what the preset chose, and skipping them consumes
                    // no further input.
                    if (at < 3) continue;
                    // The refraction strength widens the work area by itself on every
                    // side, so its square can reach gigabytes: it stays in the range a
                    // panel uses; every other word may be anything.
                    std::int64_t w = static_cast<std::int64_t>(r.u64());
                    // The remainder keeps its sign, so the strength lies between -255 and 255:
                    // -300 becomes -44.
                    if (&words[at] == &p.refraction_strength) w %= 256;
                    words[at] = w;
                }
                Canvas* c = canvas_painter_target(&g_painter);
                glass_render(&st, c, c, static_cast<std::int8_t>(r.u8()),
                             static_cast<std::int8_t>(r.u8()), r.u8() % 80, r.u8() % 60,
                             static_cast<std::int8_t>(r.u8()), &p, r.u8() % 3);
                break;
            }
            default: {
                XformStack s = xform_stack_init();
                bool ok = false;
                const Xform m{r.f64(), r.f64(), r.f64(), r.f64(), r.f64(), r.f64()};
                // Only the call itself is exercised: the inverse is dropped and ok is not read, so
                // singular and NaN matrices are equally acceptable here.
                xform_invert(m, &ok);
                xform_stack_concat(&s, xform_rotation(r.f64()));
                xform_fill_quad(&g_painter, static_cast<std::uint32_t>(r.u64()), r.f64(), r.f64(),
                                r.f64(), r.f64(), r.f64(), r.f64(), r.f64(), r.f64());
                break;
            }
        }
    }
    while (open_layers-- > 0) effect_layer_pop(&g_painter, 255);
    return 0;
}
