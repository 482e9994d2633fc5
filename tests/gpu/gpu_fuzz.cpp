// Fuzz target: arbitrary sequences of GPU drawing on a small canvas over the recording
// fake: fills, rounded rectangles and shadows with any doubles (NaN, infinities, huge
// values), coverage and glyph coverage of any size, picture blits with any regions and
// strides, CPU brackets, clips, and glyphs of DejaVu Sans at any pen and size. Every
// upload, texel and quad must stay inside its texture and target.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "lib/glim/canvas/canvas.h"
#include "lib/glim/canvas/canvas_painter.h"
#include "lib/glim/gpu/gpu.h"
#include "lib/glim/gpu/gpu_atlas.h"
#include "lib/glim/gpu/gpu_install.h"
#include "lib/glim/gpu/gpu_text.h"
#include "lib/glim/text/text_gamma.h"
#include "lib/glim/text/text_style.h"
#include "tests/gpu/fake_gpu.h"

namespace {

// Decodes the fuzz bytes front to back. Reading past the end yields zeros instead of failing, so
// an operation cut short by the end of the input still runs, with zeros for its remaining
// arguments.
struct Input {
    const std::uint8_t* p;
    std::size_t n;
    bool more() const { return n > 0; }
    std::uint8_t u8() {
        if (n == 0) return 0;
        --n;
        return *p++;
    }
    // The cast to 16 bits restores the sign, giving -32768 to 32767.
    std::int64_t i16() { return static_cast<std::int16_t>(u8() | u8() << 8); }
    double f64() {
        // Assembled low byte first and copied bit for bit, so NaN, infinities and denormals can
        // all come out.
        std::uint64_t b = 0;
        for (int i = 0; i < 8; ++i) b |= static_cast<std::uint64_t>(u8()) << (8 * i);
        double v = 0;
        std::memcpy(&v, &b, 8);
        return v;
    }
    // A small or a raw double, so that both ordinary and extreme values come up.
    double coord() {
        const std::uint8_t k = u8();
        // 200 of the 256 selector values take this path, which gives eighths from -4096 to
        // 4095.875; the other 56 take eight raw bytes.
        if (k < 200) return static_cast<double>(i16()) / 8.0;
        return f64();
    }
    // Only the alpha varies; the colour channels stay at 0x336699.
    std::uint32_t colour() { return static_cast<std::uint32_t>(u8()) << 24 | 0x336699u; }
};

// Loads the font on the first call and returns the same face afterwards. The buffer is static
// because the face is opened on its bytes and both are used for the rest of the process. A missing
// or unreadable file is not tried again: each call then returns null and the glyph operation does
// nothing.
FontFace* dejavu() {
    static std::vector<std::uint8_t> bytes;
    static FontFace face;
    static bool tried = false;
    if (!tried) {
        tried = true;
        std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        font_face_init(&face);
        if (!bytes.empty() && font_open(&face.file, bytes.data(), bytes.size())) face.ready = 1;
    }
    return face.ready != 0 ? &face : nullptr;
}

constexpr std::int32_t W = 40, H = 30;

}  // namespace

// Called many times in one process. Canvas, painter, context and fake live in statics built on the
// first call, so whatever one input changes in them must be undone before the next, or a failure
// would depend on the inputs that ran earlier.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    gpu_install();
    text_gamma_set(0, 0);
    static gputest::FakeGpu* gl = nullptr;
    static Canvas canvas;
    static Painter painter;
    static GpuContext ctx;
    if (gl == nullptr) {
        gl = new gputest::FakeGpu();
        canvas_clear_record(&canvas);
        if (!canvas_alloc(&canvas, W, H)) std::abort();
        canvas_painter_init(&painter);
        if (!canvas_painter_open(&painter, &canvas, 300, 200)) std::abort();
        if (dejavu() != nullptr) canvas_painter_set_font(&painter, dejavu());
        const std::uint32_t tex = gl->make_texture(GPU_RGBA8, W, H, GPU_RGBA);
        // Ties framebuffer 1 to the texture that the target below names, so that draws to it have
        // somewhere to land.
        gl->fb_texture[1] = tex;
        GpuSetup setup{};
        setup.program = 7;
        setup.u_size = 1;
        setup.u_srcsize = 2;
        setup.u_atlas = 3;
        setup.u_stream = 4;
        setup.u_src = 5;
        setup.u_nspot = 6;
        setup.vertex_array = 9;
        setup.instance_buffer = 11;
        // The size must equal the canvas's, or gpu_context_init refuses the setup.
        setup.target = GpuTarget{1, tex, W, H};
        if (!gpu_context_init(&ctx, &gl->api, &setup, &canvas)) std::abort();
    }
    // The context is made once; every input starts from an empty queue, atlas and stream.
    gpu_flush(&ctx);
    gpu_atlas_reset(&ctx);
    ctx.stream_x = ctx.stream_y = ctx.stream_shelf_h = 0;
    // First row at the height and end at 0 is the empty dirty range, the same state a flush leaves
    // behind.
    ctx.stream_dirty_first = GPU_STREAM_H;
    ctx.stream_dirty_end = 0;
    gl->log.clear();
    // Cleared after the flush above, so the check at the end sees only errors raised by this
    // input.
    gl->errors.clear();

    Input in{data, size};
    std::vector<double> cells;
    std::vector<std::uint32_t> picture;
    // Counts only the pushes that succeeded, so that pops match them exactly.
    std::uint64_t clips = 0;
    while (in.more()) {
        switch (in.u8() % 11) {
            case 0: {
                const double x0 = in.coord(), y0 = in.coord(), x1 = in.coord(), y1 = in.coord();
                gpu_fill_rect(&ctx, in.colour(), x0, y0, x1, y1);
                break;
            }
            case 1: {
                const double x = in.coord(), y = in.coord(), w = in.coord(), h = in.coord();
                const double r = in.coord(), s = in.coord();
                gpu_rrect(&ctx, in.colour(), in.colour(), in.u8() & 1, x, y, w, h, r, s, in.coord(),
                          in.coord());
                break;
            }
            case 2: {
                const double x = in.coord(), y = in.coord(), w = in.coord(), h = in.coord();
                const double r = in.coord(), lift = in.coord(), blur = in.coord();
                gpu_shadow_rrect(&ctx, in.colour(), x, y, w, h, r, lift, blur);
                break;
            }
            case 3:
            case 4: {
                // Coverage of up to 2,100 columns or 1,100 rows, kept small in area.
                const bool wide = in.u8() & 1;
                // Wide boxes reach 1 + 255 * 9 = 2296 columns by 40 rows, tall ones 40 columns by
                // 1 + 255 * 5 = 1276 rows. Both can exceed the 2048 x 1024 stream texture, which
                // forces the split into pieces.
                const std::uint64_t w = wide ? 1 + in.u8() * 9 : 1 + in.u8() % 40;
                const std::uint64_t h = wide ? 1 + in.u8() % 40 : 1 + in.u8() * 5;
                // One value fills all cells, from -0.1 to 1.175, so coverage below 0 and above 1
                // has to be clamped on its way to bytes.
                cells.assign(w * h, static_cast<double>(in.u8()) / 200.0 - 0.1);
                Raster r;
                raster_init(&r);
                raster_attach_box(&r, cells.data(), w, h);
                const std::int64_t ox = in.i16() / 16, oy = in.i16() / 16;
                if (in.u8() & 1) {
                    gpu_fill_coverage(&ctx, &r, ox, oy, in.colour());
                } else {
                    GpuGlyphKey k;
                    glyph_key_clear(&k);
                    k.w[0] = 1;
                    // Only this byte of the key varies here, so a later operation of the same
                    // input can add a key that is already present.
                    k.w[2] = in.u8();
                    GpuGlyphEntry* e =
                        gpu_atlas_add(&ctx, &k, &r, in.coord(), in.coord(), in.coord(), in.coord());
                    if (e != nullptr)
                        gpu_draw_glyph(&ctx, e, in.coord(), in.coord(), in.colour(), in.u8() & 1,
                                       in.colour(), in.coord(), in.coord());
                }
                break;
            }
            case 5: {
                const std::uint64_t pw = in.u8() % 64, ph = in.u8() % 64, pad = in.u8() % 4;
                // The extra pixel keeps the buffer non-empty when the width or height is 0.
                picture.assign((pw + pad) * ph + 1, 0x80402010u);
                // The remainder keeps its sign, so corners run from -99 to 99: off the 40 x 30
                // canvas on either side, and possibly inverted.
                const std::int64_t x0 = in.i16() % 100, y0 = in.i16() % 100;
                const std::int64_t x1 = in.i16() % 100, y1 = in.i16() % 100;
                // A stride below the width is allowed too: rows are then held to it.
                const std::uint64_t stride = (in.u8() & 1) ? (pw + pad) * 4 : (pw / 2) * 4;
                gpu_blit_pixels(&ctx, picture.data(), stride, pw, ph, x0, y0, x1, y1);
                break;
            }
            case 6: {
                const std::int64_t x0 = in.i16() % 64, y0 = in.i16() % 64;
                const std::int64_t x1 = in.i16() % 64, y1 = in.i16() % 64;
                gpu_cpu_begin(&ctx, &canvas, x0, y0, x1, y1);
                // Between begin and end the canvas must be detached from the context, so that
                // drawing goes to the CPU pixels; afterwards it must be attached again. Both hold
                // for empty and inverted regions too.
                if (canvas.gpu != nullptr) std::abort();
                gpu_cpu_end(&ctx, &canvas, x0, y0, x1, y1);
                if (canvas.gpu != &ctx) std::abort();
                break;
            }
            case 7: {
                const double x0 = in.coord(), y0 = in.coord(), x1 = in.coord(), y1 = in.coord();
                if (canvas_push_clip(&canvas, x0, y0, x1, y1)) ++clips;
                break;
            }
            case 8:
                // Pops only what this input pushed, never below the canvas's own clip.
                if (clips > 0) {
                    canvas_pop_clip(&canvas);
                    --clips;
                }
                break;
            case 9:
                gpu_flush(&ctx);
                break;
            case 10: {
                FontFace* face = dejavu();
                if (face == nullptr) break;
                TextStyle st;
                text_style_init(&st, in.coord());
                if (in.u8() & 1) text_style_with_weight(&st, &st, 700);
                if (in.u8() & 1) text_style_with_italic(&st, &st, 1);
                // Two bits above the low byte give glyph numbers 0 to 1023.
                const std::uint32_t glyph = in.u8() | (in.u8() & 3) << 8;
                // Converts font units to pixels: size 16 at 2048 units per em gives 1/128.
                const double scale = st.size / font_face_upem(face);
                text_gpu_glyph(&ctx, &painter, &st, face, glyph, in.colour(), in.coord(),
                               in.coord(), scale, in.u8() & 1, in.colour(), in.coord(), in.coord());
                break;
            }
        }
    }
    // Draws what is still queued, so that the last quads are checked as well. The clips left over
    // are then popped because the canvas outlives this input.
    gpu_flush(&ctx);
    while (clips-- > 0) canvas_pop_clip(&canvas);
    // The fake collects errors rather than stopping at them; aborting here turns them into a crash
    // the fuzzer reports.
    if (!gl->errors.empty()) std::abort();
    return 0;
}
