// A recording stand-in for the graphics entry points: every call is logged with its
// arguments, textures are kept in memory (size, format, bytes; region uploads honour the
// row length and are checked against the byte count they declare), and instanced draws
// are carried out in software for the quad kinds whose result a test reads back:
// rectangle fills (0), coverage from the stream or the atlas (1) and pictures (7). The
// framebuffer's colour texture is stored bottom-up, as the real thing is.
//
// Misuse found while emulating (an upload outside a texture or past its declared bytes,
// a texel outside its texture, a quad beyond the target) is collected in `errors`.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "lib/glim/gpu/gpu.h"

namespace gputest {

// One logged entry-point call. Numeric arguments are widened to double, which holds whole numbers
// exactly up to 2^53, so ids, sizes and byte counts survive unchanged. The pointer is kept as an
// address only: its bytes are not copied, so it suits identity checks but says nothing about what
// the memory held at call time.
struct Call {
    std::string name;
    std::vector<double> a;
    const void* ptr = nullptr;
};

// Backing store of one texture, kept as tightly packed rows. A fresh entry has size zero until
// define() gives it a size, so an upload before that is reported as outside the texture.
struct Tex {
    std::int32_t w = 0, h = 0;
    std::uint32_t internal = 0, format = 0;
    std::uint32_t bpp = 1;
    std::vector<std::uint8_t> bytes;
    // Row 0 comes first in memory, whatever the texture is for; callers that think in canvas rows
    // flip y themselves. With w = 20 and bpp = 4, texel (3, 2) starts at byte (2 * 20 + 3) * 4 =
    // 172. Nothing is range-checked here, so callers must check first.
    std::uint8_t* at(std::int32_t x, std::int32_t y) {
        return bytes.data() + (static_cast<std::size_t>(y) * w + x) * bpp;
    }
};

class FakeGpu;

// A closure record followed by the fake it reports to.
template <class C>
struct Bound {
    // Must stay the first member: fake_of() casts the address of this record to the enclosing
    // Bound, which only works while both addresses are the same.
    C c;
    FakeGpu* f;
};
// Gets from the record pointer that an entry point receives as its last argument back to the fake.
// Valid only for records that live inside a Bound, as those set up by bind() do.
template <class C>
FakeGpu* fake_of(const C* self) {
    return reinterpret_cast<const Bound<C>*>(self)->f;
}

// The code under test calls through `api`; each entry point finds its fake with fake_of(), logs
// the call and then updates the bound state or the stored bytes. Later calls depend on that state
// as in the real API: an upload goes to the texture on the active unit, and a draw reads instances
// from the bound array buffer and paints into the colour texture of the bound framebuffer.
// Emulated misuse lands in `errors` rather than stopping the test, so a test has to look there.
class FakeGpu {
  public:
    GpuApi api{};
    // Tests may clear this between steps to look at one sequence alone; textures, bindings, errors
    // and the draw counters are separate and keep their values.
    std::vector<Call> log;
    std::vector<std::string> errors;  // misuse found while emulating
    std::map<std::uint32_t, Tex> textures;
    // Has to be filled from outside before anything is drawn or read. With no entry for the bound
    // framebuffer, a read reports an error, while a draw paints nothing and reports nothing.
    std::map<std::uint32_t, std::uint32_t> fb_texture;  // framebuffer -> colour texture
    std::map<std::uint32_t, std::vector<std::uint8_t>> buffers;
    // Integer uniforms by location, without regard to the program in use. For sampler locations
    // the value is a texture unit, which sampler() follows to the texture.
    std::map<std::int32_t, std::int32_t> uniform_i;
    std::map<std::int32_t, std::pair<float, float>> uniform_v2;
    // Shared by create_texture and make_texture(), so ids from the two never collide.
    std::uint32_t next_texture = 100;
    int create_ok = -1;  // creations that still succeed (-1: all); then they answer 0
    // When false, draws are still logged, counted and checked against the instance bytes, but no
    // pixel changes.
    bool emulate = true;
    // Bound state.
    std::uint32_t program = 0, vertex_array = 0, array_buffer = 0, framebuffer = 0;
    // Index of the active unit, counted from 0 and not from GPU_TEXTURE0. It stays within 0..7,
    // which keeps indexing into unit_texture in range.
    std::uint32_t unit = 0;
    std::uint32_t unit_texture[8] = {};
    bool blend = false;
    std::int32_t viewport[4] = {};
    // Both counters go up before a draw is checked, so rejected draws are included.
    std::uint64_t draws = 0;
    std::uint64_t instances_drawn = 0;

    // Ties every entry point to its record. The lambdas capture nothing, since the only context
    // they get is the record pointer passed as the last argument.
    FakeGpu() {
        bind(use_program_, api.use_program, [](std::uint32_t p, const GpuUseProgram* s) {
            FakeGpu* f = fake_of(s);
            f->rec("use_program", {double(p)});
            f->program = p;
        });
        bind(uniform_int_, api.uniform_int,
             [](std::int32_t l, std::int32_t v, const GpuUniformInt* s) {
                 FakeGpu* f = fake_of(s);
                 f->rec("uniform_int", {double(l), double(v)});
                 f->uniform_i[l] = v;
             });
        bind(uniform_vec2_, api.uniform_vec2,
             [](std::int32_t l, float x, float y, const GpuUniformVec2* s) {
                 FakeGpu* f = fake_of(s);
                 f->rec("uniform_vec2", {double(l), double(x), double(y)});
                 f->uniform_v2[l] = {x, y};
             });
        bind(bind_buffer_, api.bind_buffer,
             [](std::uint32_t t, std::uint32_t b, const GpuBindBuffer* s) {
                 FakeGpu* f = fake_of(s);
                 f->rec("bind_buffer", {double(t), double(b)});
                 f->array_buffer = b;
             });
        bind(buffer_data_, api.buffer_data,
             [](std::uint32_t t, std::uint64_t off, const void* d, std::uint64_t n,
                const GpuBufferData* s) {
                 FakeGpu* f = fake_of(s);
                 f->rec("buffer_data", {double(t), double(off), double(n)}, d);
                 // The store is chosen by the bound array buffer; the target argument is only
                 // logged. The bytes are copied at once, so the caller may reuse its memory. A
                 // buffer grows when a write reaches past its end and never shrinks, so its size
                 // marks the furthest byte written so far.
                 auto& b = f->buffers[f->array_buffer];
                 if (b.size() < off + n) b.resize(off + n);
                 std::memcpy(b.data() + off, d, n);
             });
        bind(bind_vertex_array_, api.bind_vertex_array,
             [](std::uint32_t a, const GpuBindVertexArray* s) {
                 FakeGpu* f = fake_of(s);
                 f->rec("bind_vertex_array", {double(a)});
                 f->vertex_array = a;
             });
        bind(create_texture_, api.create_texture, [](const GpuCreateTexture* s) -> std::uint32_t {
            FakeGpu* f = fake_of(s);
            // A failed creation is logged too, with id 0. With create_ok = 1 the first call
            // succeeds and lowers it to 0, and the next ones fail; at -1 it is never lowered, so
            // creation keeps succeeding.
            if (f->create_ok == 0) {
                f->rec("create_texture", {0});
                return 0;
            }
            if (f->create_ok > 0) --f->create_ok;
            const std::uint32_t id = f->next_texture++;
            // Indexing inserts an empty Tex, which define() needs to find when tex_image follows.
            f->textures[id];
            f->rec("create_texture", {double(id)});
            return id;
        });
        bind(bind_texture_, api.bind_texture,
             [](std::uint32_t t, std::uint32_t id, const GpuBindTexture* s) {
                 FakeGpu* f = fake_of(s);
                 f->rec("bind_texture", {double(t), double(id)});
                 f->unit_texture[f->unit] = id;
             });
        bind(active_texture_, api.active_texture, [](std::uint32_t u, const GpuActiveTexture* s) {
            FakeGpu* f = fake_of(s);
            f->rec("active_texture", {double(u)});
            // An out-of-range unit leaves the previous one active, so later binds still index
            // within the eight slots. GPU_TEXTURE0 + 2 selects unit 2.
            if (u < GPU_TEXTURE0 || u >= GPU_TEXTURE0 + 8)
                f->errors.push_back("unit out of range");
            else
                f->unit = u - GPU_TEXTURE0;
        });
        bind(tex_image_, api.tex_image,
             [](std::uint32_t t, std::int32_t lvl, std::uint32_t in, std::int32_t w, std::int32_t h,
                std::uint32_t fmt, std::uint32_t type, const void* d, std::uint64_t n,
                const GpuTexImage* s) {
                 FakeGpu* f = fake_of(s);
                 f->rec("tex_image",
                        {double(t), double(lvl), double(in), double(w), double(h), double(fmt),
                         double(type), double(n)},
                        d);
                 // Defines the texture bound on the active unit. The data pointer is only logged:
                 // the texels start as zero, and contents arrive through tex_sub_image.
                 f->define(f->unit_texture[f->unit], in, w, h, fmt);
             });
        bind(tex_sub_image_, api.tex_sub_image,
             [](std::uint32_t t, std::int32_t lvl, std::int32_t x, std::int32_t y, std::int32_t w,
                std::int32_t h, std::uint32_t fmt, std::uint32_t type, const void* d,
                std::uint64_t n, std::int32_t row, const GpuTexSubImage* s) {
                 FakeGpu* f = fake_of(s);
                 f->rec("tex_sub_image",
                        {double(t), double(lvl), double(x), double(y), double(w), double(h),
                         double(fmt), double(type), double(n), double(row)},
                        d);
                 f->upload(x, y, w, h, fmt, static_cast<const std::uint8_t*>(d), n, row);
             });
        bind(tex_parameter_, api.tex_parameter,
             [](std::uint32_t t, std::uint32_t name, std::int32_t v, const GpuTexParameter* s) {
                 fake_of(s)->rec("tex_parameter", {double(t), double(name), double(v)});
             });
        bind(bind_framebuffer_, api.bind_framebuffer,
             [](std::uint32_t t, std::uint32_t fb, const GpuBindFramebuffer* s) {
                 FakeGpu* f = fake_of(s);
                 f->rec("bind_framebuffer", {double(t), double(fb)});
                 f->framebuffer = fb;
             });
        bind(viewport_, api.viewport,
             [](std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                const GpuViewport* s) {
                 FakeGpu* f = fake_of(s);
                 f->rec("viewport", {double(x), double(y), double(w), double(h)});
                 f->viewport[0] = x;
                 f->viewport[1] = y;
                 f->viewport[2] = w;
                 f->viewport[3] = h;
             });
        bind(enable_, api.enable, [](std::uint32_t c, const GpuCapability* s) {
            FakeGpu* f = fake_of(s);
            f->rec("enable", {double(c)});
            // Blending is the only capability with an effect here; others are just logged.
            if (c == GPU_BLEND) f->blend = true;
        });
        bind(disable_, api.disable, [](std::uint32_t c, const GpuCapability* s) {
            FakeGpu* f = fake_of(s);
            f->rec("disable", {double(c)});
            if (c == GPU_BLEND) f->blend = false;
        });
        bind(blend_func_, api.blend_func_separate,
             [](std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d,
                const GpuBlendFuncSeparate* s) {
                 // Logged without being stored: put() and draw_one() have the premultiplied "over"
                 // formula built in, so other factors would not change the emulated pixels.
                 fake_of(s)->rec("blend_func_separate",
                                 {double(a), double(b), double(c), double(d)});
             });
        bind(draw_instanced_, api.draw_instanced,
             [](std::uint32_t m, std::int32_t first, std::int32_t v, std::int32_t n,
                const GpuDrawInstanced* s) {
                 FakeGpu* f = fake_of(s);
                 f->rec("draw_instanced", {double(m), double(first), double(v), double(n)});
                 // Only the instance count matters to the emulation, which fills each quad from
                 // its own record; the mode, first vertex and vertex count are just logged.
                 f->draw(n);
             });
        bind(read_pixels_, api.read_pixels,
             [](std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, void* d,
                const GpuReadPixels* s) {
                 FakeGpu* f = fake_of(s);
                 f->rec("read_pixels", {double(x), double(y), double(w), double(h)}, d);
                 f->read(x, y, w, h, static_cast<std::uint8_t*>(d));
             });
        bind(delete_textures_, api.delete_textures,
             [](std::int32_t n, const std::uint32_t* ids, const GpuDeleteTextures* s) {
                 FakeGpu* f = fake_of(s);
                 // The log holds the count and the first id only, or -1 in place of the id when
                 // the list is empty.
                 f->rec("delete_textures", {double(n), n > 0 ? double(ids[0]) : -1.0});
                 // Units keep the deleted id. Until something else is bound there, an upload
                 // through such a unit is reported as going to an unknown texture, and a draw
                 // sampling it skips the pixels.
                 for (std::int32_t i = 0; i < n; ++i) f->textures.erase(ids[i]);
             });
    }
    // `api` and each Bound hold addresses inside this object, so a copy would keep calling into
    // the original.
    FakeGpu(const FakeGpu&) = delete;
    FakeGpu& operator=(const FakeGpu&) = delete;

    void rec(const char* name, std::vector<double> a, const void* p = nullptr) {
        log.push_back(Call{name, std::move(a), p});
    }

    // The log as "name a b c" lines (from index `from`), for comparing sequences.
    std::vector<std::string> lines(std::size_t from = 0) const {
        std::vector<std::string> out;
        for (std::size_t i = from; i < log.size(); ++i) out.push_back(line(log[i]));
        return out;
    }
    static std::string line(const Call& c) {
        std::string s = c.name;
        for (double v : c.a) {
            char buf[32];
            // %g keeps six significant digits: 33984 prints as is, but 1234567 becomes
            // 1.23457e+06. Compare Call::a directly where larger values must match exactly.
            std::snprintf(buf, sizeof(buf), " %g", v);
            s += buf;
        }
        return s;
    }
    std::vector<std::string> names(std::size_t from = 0) const {
        std::vector<std::string> out;
        for (std::size_t i = from; i < log.size(); ++i) out.push_back(log[i].name);
        return out;
    }
    std::size_t count(const std::string& name) const {
        std::size_t n = 0;
        for (const Call& c : log) n += c.name == name;
        return n;
    }
    // The calls named so, in order.
    std::vector<Call> calls(const std::string& name) const {
        std::vector<Call> out;
        for (const Call& c : log)
            if (c.name == name) out.push_back(c);
        return out;
    }

    void define(std::uint32_t id, std::uint32_t internal, std::int32_t w, std::int32_t h,
                std::uint32_t fmt) {
        // Looked up with find() so that an unknown id, such as 0 after a failed creation, is
        // reported instead of being created silently.
        auto it = textures.find(id);
        if (it == textures.end()) {
            errors.push_back("define on unknown texture");
            return;
        }
        Tex& t = it->second;
        t.w = w;
        t.h = h;
        t.internal = internal;
        t.format = fmt;
        // Anything but GPU_RGBA counts as one byte per texel, as coverage textures use.
        t.bpp = fmt == GPU_RGBA ? 4 : 1;
        // Redefining drops the old contents. The width is widened before multiplying so that the
        // product is not formed in 32-bit int.
        t.bytes.assign(static_cast<std::size_t>(w) * h * t.bpp, 0);
    }

    // The texture as the host would make it directly (not logged).
    std::uint32_t make_texture(std::uint32_t internal, std::int32_t w, std::int32_t h,
                               std::uint32_t fmt) {
        // Goes round create_ok as well as the log, so a test can still set up textures while
        // creations are made to fail.
        const std::uint32_t id = next_texture++;
        textures[id];
        define(id, internal, w, h, fmt);
        return id;
    }

    // Canvas pixel (x, y) of a framebuffer's colour texture, as RGBA bytes in a word.
    std::uint32_t target_px(std::uint32_t fb, std::int32_t x, std::int32_t y) {
        // The framebuffer must already be in fb_texture and have an RGBA texture of sufficient
        // size: the indexing would insert empty entries for a missing one, and at() does not check
        // the range.
        Tex& t = textures[fb_texture[fb]];
        std::uint32_t v = 0;
        // Canvas rows count from the top and texture rows from the bottom, so with a height of 24
        // canvas row 4 is texture row 19.
        std::memcpy(&v, t.at(x, t.h - 1 - y), 4);
        return v;
    }
    void set_target_px(std::uint32_t fb, std::int32_t x, std::int32_t y, std::uint32_t v) {
        Tex& t = textures[fb_texture[fb]];
        std::memcpy(t.at(x, t.h - 1 - y), &v, 4);
    }

  private:
    // Fills the record, then publishes its address in the api table. The Bound has to be a member
    // of this object, because the table keeps pointing at it for as long as the fake is used.
    template <class C, class F>
    void bind(Bound<C>& b, const C*& slot, F fn) {
        b.c.fn = fn;
        b.f = this;
        slot = &b.c;
    }

    void upload(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, std::uint32_t fmt,
                const std::uint8_t* d, std::uint64_t n, std::int32_t row) {
        auto it = textures.find(unit_texture[unit]);
        if (it == textures.end()) {
            errors.push_back("upload to unknown texture");
            return;
        }
        Tex& t = it->second;
        const std::uint32_t bpp = fmt == GPU_RGBA ? 4 : 1;
        if (bpp != t.bpp) errors.push_back("upload format differs from the texture's");
        // Rejecting empty sizes here also guarantees h >= 1 below, so h - 1 cannot wrap round in
        // the unsigned arithmetic.
        if (x < 0 || y < 0 || w <= 0 || h <= 0 || x + w > t.w || y + h > t.h) {
            errors.push_back("upload outside the texture");
            return;
        }
        if (row < w) errors.push_back("row length below the width");
        // The last row needs only its own width, not a whole row length. One row of 7 RGBA pixels
        // cut from a 32-pixel-wide image needs 0 * 128 + 28 = 28 bytes.
        const std::uint64_t need =
            (static_cast<std::uint64_t>(h) - 1) * row * bpp + static_cast<std::uint64_t>(w) * bpp;
        if (need > n) {
            errors.push_back("upload reads past its declared bytes");
            return;
        }
        // Source rows go to ascending texture rows with no flip. Writing top-down canvas rows into
        // a bottom-up target therefore takes one upload per row, or data that is already flipped.
        for (std::int32_t i = 0; i < h; ++i)
            std::memcpy(t.at(x, y + i), d + static_cast<std::uint64_t>(i) * row * bpp,
                        static_cast<std::size_t>(w) * bpp);
    }

    // Writes w * h RGBA pixels tightly packed, lowest texture row first. For canvas rows 4 to 8 of
    // a 24-row target the caller asks for y = 24 - 9 = 15, and the first row it gets is canvas row
    // 8. On an error the destination is left untouched.
    void read(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, std::uint8_t* d) {
        auto fb = fb_texture.find(framebuffer);
        if (fb == fb_texture.end()) {
            errors.push_back("read without a framebuffer");
            return;
        }
        Tex& t = textures[fb->second];
        if (x < 0 || y < 0 || x + w > t.w || y + h > t.h) {
            errors.push_back("read outside the target");
            return;
        }
        for (std::int32_t i = 0; i < h; ++i)
            std::memcpy(d + static_cast<std::size_t>(i) * w * 4, t.at(x, y + i),
                        static_cast<std::size_t>(w) * 4);
    }

    // Follows a sampler location to its unit, then to the bound id, then to the texture. Null when
    // a step is missing: uniform not set, unit out of range, or texture deleted or never bound.
    // Callers then skip the pixel without reporting an error.
    Tex* sampler(std::int32_t location) {
        auto u = uniform_i.find(location);
        if (u == uniform_i.end() || u->second < 0 || u->second >= 8) return nullptr;
        auto it = textures.find(unit_texture[u->second]);
        return it == textures.end() ? nullptr : &it->second;
    }

    // Float to int without leaving the int range (NaN: 0).
    static std::int32_t to_i(double v) {
        // NaN is the one value that differs from itself. It and the limits below are handled
        // before the cast because converting a double outside the int range is undefined. Ordinary
        // values are truncated towards zero.
        if (!(v == v)) return 0;
        if (v > 1e9) return 1000000000;
        if (v < -1e9) return -1000000000;
        return static_cast<std::int32_t>(v);
    }

    // Length shared by two intervals, 0 when they do not meet or one is reversed. Pixel 4..5
    // against an edge span 4.25..9 gives 0.75.
    static double overlap(double a0, double a1, double b0, double b1) {
        const double lo = a0 > b0 ? a0 : b0, hi = a1 < b1 ? a1 : b1;
        return hi > lo ? hi - lo : 0.0;
    }

    // Premultiplied "over" of a straight colour (0..255 channels) at coverage cov.
    void put(Tex& t, std::int32_t x, std::int32_t y, double r, double g, double b, double a) {
        std::uint8_t* p = t.at(x, t.h - 1 - y);
        // The alpha passed in already includes coverage, so scaling the colour by it premultiplies
        // both at once. Opaque white at half coverage arrives with a = 127.5 and becomes 127.5 in
        // all four channels.
        const double src[4] = {r * a / 255.0, g * a / 255.0, b * a / 255.0, a};
        for (int k = 0; k < 4; ++k) {
            // With blending off the source replaces the pixel, even where it is only partly
            // covered.
            double v = src[k] + (blend ? p[k] * (1.0 - a / 255.0) : 0.0);
            // Rounds half up, then clamps. Half-covered white over opaque black gives 127.5,
            // stored as 128, while alpha is 127.5 + 127.5 = 255.
            v = std::floor(v + 0.5);
            p[k] = static_cast<std::uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
        }
    }

    void draw(std::int32_t n) {
        ++draws;
        instances_drawn += static_cast<std::uint64_t>(n);
        const auto& buf = buffers[array_buffer];
        // An instance is 128 bytes, or 32 floats. The check uses the array buffer bound at draw
        // time, so the instance buffer must still be bound when the draw is issued. A count of
        // zero or less is reported as well.
        if (n <= 0 || buf.size() < static_cast<std::size_t>(n) * 128) {
            errors.push_back("draw beyond the uploaded instances");
            return;
        }
        if (!emulate) return;
        auto fb = fb_texture.find(framebuffer);
        if (fb == fb_texture.end()) return;
        Tex& t = textures[fb->second];
        // A mismatch is reported but does not shift or scale anything: quads are painted in target
        // pixels whatever the viewport says.
        if (viewport[2] != t.w || viewport[3] != t.h)
            errors.push_back("viewport is not the target");
        // Record order is painting order, so later instances blend over earlier ones.
        for (std::int32_t i = 0; i < n; ++i) {
            float v[32];
            std::memcpy(v, buf.data() + static_cast<std::size_t>(i) * 128, 128);
            draw_one(t, v);
        }
    }

    // Paints one instance. As read here, floats 0-3 are the quad corners, 4-7 the colour, 8-11 the
    // second gradient colour, 12-15 the exact rectangle, 16-17 the gradient's top and bottom,
    // 20-21 a texel, 22-23 the canvas pixel it belongs to, 24-27 the clip and 28 the kind; 29
    // picks the stream over the atlas and 30 turns the gradient on. This has to match the layout
    // of the uploaded instances. Kinds other than 0, 1 and 7 paint nothing.
    void draw_one(Tex& t, const float* v) {
        const int kind = to_i(v[28]);
        const std::int32_t x0 = to_i(v[0]), y0 = to_i(v[1]);
        const std::int32_t x1 = to_i(v[2]), y1 = to_i(v[3]);
        // Reported once per quad; the loops below then hold the quad to the target, so at() stays
        // in range.
        if (x0 < 0 || y0 < 0 || x1 > t.w || y1 > t.h) errors.push_back("quad beyond the target");
        for (std::int32_t y = y0 < 0 ? 0 : y0; y < y1 && y < t.h; ++y)
            for (std::int32_t x = x0 < 0 ? 0 : x0; x < x1 && x < t.w; ++x) {
                const double cx = x + 0.5, cy = y + 0.5;
                // Textured kinds are clipped whole pixel by whole pixel, by the pixel's centre.
                // Fills do not use this test.
                const bool in_clip = cx >= v[24] && cx < v[26] && cy >= v[25] && cy < v[27];
                if (kind == 0) {
                    // Coverage is the exact area of the pixel inside both rectangle and clip, so
                    // fractional edges come out soft. For a rectangle from (4.25, 5.5) to (9, 9)
                    // and a wide clip, pixel (4, 5) gets 0.75 * 0.5 = 0.375.
                    const double cov = overlap(x, x + 1, std::max<double>(v[12], v[24]),
                                               std::min<double>(v[14], v[26])) *
                                       overlap(y, y + 1, std::max<double>(v[13], v[25]),
                                               std::min<double>(v[15], v[27]));
                    if (cov > 0) put(t, x, y, v[4], v[5], v[6], v[7] * cov);
                } else if (kind == 1 && in_clip) {
                    Tex* src = sampler(v[29] != 0 ? stream_loc : atlas_loc);
                    if (src == nullptr) continue;
                    // Offsets the texel origin by the distance from the anchor pixel, at one texel
                    // per pixel: origin 100, anchor 40 and x = 43 give texel 103. Rows are not
                    // flipped, because source textures hold their top row first.
                    const std::int32_t tx = to_i(v[20] + x - v[22]);
                    const std::int32_t ty = to_i(v[21] + y - v[23]);
                    if (tx < 0 || ty < 0 || tx >= src->w || ty >= src->h) {
                        errors.push_back("texel outside the coverage texture");
                        continue;
                    }
                    const double cov = *src->at(tx, ty) / 255.0;
                    if (cov <= 0) continue;
                    double c[4] = {v[4], v[5], v[6], v[7]};
                    if (v[30] != 0) {
                        const double span = v[17] - v[16];
                        // Vertical gradient measured from the pixel's top edge. From 10 to 20, row
                        // 15 mixes both colours equally and rows from 20 on take the second one;
                        // an empty or reversed span keeps the first colour.
                        double k = span > 0 ? (y - v[16]) / span : 0.0;
                        k = k < 0 ? 0 : k > 1 ? 1 : k;
                        for (int j = 0; j < 4; ++j) c[j] = v[4 + j] + (v[8 + j] - v[4 + j]) * k;
                    }
                    put(t, x, y, c[0], c[1], c[2], c[3] * cov);
                } else if (kind == 7 && in_clip) {
                    Tex* src = sampler(src_loc);
                    if (src == nullptr) continue;
                    const std::int32_t tx = to_i(v[20] + x - v[22]);
                    const std::int32_t ty = to_i(v[21] + y - v[23]);
                    if (tx < 0 || ty < 0 || tx >= src->w || ty >= src->h) {
                        errors.push_back("texel outside the picture");
                        continue;
                    }
                    const std::uint8_t* s = src->at(tx, ty);
                    // Only the alpha of the instance colour counts for pictures, as an overall
                    // strength. It scales all four channels because the texels are taken as
                    // premultiplied already, which is why put() is not used here.
                    const double k = v[7] / 255.0;
                    std::uint8_t* p = t.at(x, t.h - 1 - y);
                    const double sa = s[3] * k;
                    for (int j = 0; j < 4; ++j) {
                        // At strength 51, k is 0.2, so opaque red over opaque blue gives red 51,
                        // blue 255 * 0.8 = 204 and alpha 51 + 204 = 255.
                        double o = s[j] * k + (blend ? p[j] * (1.0 - sa / 255.0) : 0.0);
                        o = std::floor(o + 0.5);
                        p[j] = static_cast<std::uint8_t>(o > 255 ? 255 : o);
                    }
                }
            }
    }

    // The records behind the `api` pointers. They are members so that they live exactly as long as
    // the table that points at them.
    Bound<GpuUseProgram> use_program_;
    Bound<GpuUniformInt> uniform_int_;
    Bound<GpuUniformVec2> uniform_vec2_;
    Bound<GpuBindBuffer> bind_buffer_;
    Bound<GpuBufferData> buffer_data_;
    Bound<GpuBindVertexArray> bind_vertex_array_;
    Bound<GpuCreateTexture> create_texture_;
    Bound<GpuBindTexture> bind_texture_;
    Bound<GpuActiveTexture> active_texture_;
    Bound<GpuTexImage> tex_image_;
    Bound<GpuTexSubImage> tex_sub_image_;
    Bound<GpuTexParameter> tex_parameter_;
    Bound<GpuBindFramebuffer> bind_framebuffer_;
    Bound<GpuViewport> viewport_;
    Bound<GpuCapability> enable_;
    Bound<GpuCapability> disable_;
    Bound<GpuBlendFuncSeparate> blend_func_;
    Bound<GpuDrawInstanced> draw_instanced_;
    Bound<GpuReadPixels> read_pixels_;
    Bound<GpuDeleteTextures> delete_textures_;

  public:
    // Sampler uniform locations of the host's program.
    std::int32_t atlas_loc = 3, stream_loc = 4, src_loc = 5;
};

}  // namespace gputest
