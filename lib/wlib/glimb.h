// The bridge to the glim canvas: wlib's drawing calls paint through glim's antialiased
// canvas over the screen band when the bridge is ready, and with the band primitives
// otherwise, so wlib always draws something. The bridge also owns the glim objects the
// application draws with: a second canvas, painter and UI context over the application's
// pixel buffer, sharing one UI theme filled once from the system theme.
//
// Colours are wlib's 0xRRGGBB words; the bridge hands glim the word with R and B exchanged
// so that the canvas's byte order writes the band's 0x00RRGGBB words. Coordinates are
// window pixels; the band canvas's row 0 is the band's origin.
#pragma once

#include <cstdint>

#include "lib/glim/ui_records/node.h"
#include "lib/glim/ui_records/ui_ctx.h"
#include "lib/glim/ui_records/ui_theme.h"

struct Canvas;
struct Painter;
struct ImageView;

// Storage the bridge keeps for its records; a record that grew past it sends the bridge
// to the band fallback for good.
constexpr std::uint64_t GLIMB_CANVAS_BYTES = 1024, GLIMB_PAINTER_BYTES = 2048,
                        GLIMB_THEME_BYTES = 1024, GLIMB_CTX_BYTES = 64;
constexpr std::uint64_t GLIMB_RADIUS_LOG_MAX = 8;

// Services of the text subsystem, the scene's painters and the canvas's transformed
// drawing that the bridge calls. Each is a closure (called with its arguments and then
// the record); null restores a safe default: no contrast correction to switch off, no
// control painter (nothing drawn: false), rotated images through the canvas's
// transformed image drawing (glimb_rotated_image), and the password mask built here (one
// U+2022 per code point).
struct GlimbTextGamma {
    void (*fn)(std::int64_t gamma, std::int64_t contrast, const GlimbTextGamma* self);
};
struct GlimbControlPaint {
    bool (*fn)(UiContext* ctx, UiNode* node, const GlimbControlPaint* self);
};
// Draws an image turned by q quarter turns (1..3) into the rectangle (x, y, w, h) of the
// painter's canvas.
struct GlimbRotatedImage {
    bool (*fn)(Painter* painter, const ImageView* image, std::uint64_t q, double x, double y,
               double w, double h, const GlimbRotatedImage* self);
};
struct GlimbMaskPassword {
    std::uint64_t (*fn)(const char* text, std::uint64_t n, char* out, std::uint64_t capacity,
                        const GlimbMaskPassword* self);
};
void glimb_set_text_gamma(const GlimbTextGamma* hook);
void glimb_set_control_paint(const GlimbControlPaint* hook);
void glimb_set_rotated_image(const GlimbRotatedImage* hook);
void glimb_set_mask_password(const GlimbMaskPassword* hook);

bool glimb_ready();
// The layout guard: true when records of these sizes fit the bridge's storage; otherwise
// prints the fallback message once and keeps the bridge on the band fallback for good.
bool glimb_layout_check(std::uint64_t canvas, std::uint64_t painter, std::uint64_t theme,
                        std::uint64_t ctx);
void glimb_rewrap();
void glimb_clip_sync();
// Binds the application's pixels; the painter is opened again only when the buffer is
// larger than any it was opened for in either dimension.
bool glimb_bind_app_canvas(std::uint32_t* pixels, std::uint64_t w, std::uint64_t h);
// The size the application painter was opened for (0 x 0 before the first bind).
std::uint64_t glimb_app_painter_w();
std::uint64_t glimb_app_painter_h();

UiContext* glimb_ctx();
Canvas* glimb_canvas();
Painter* glimb_painter();
UiTheme* glimb_theme();
Canvas* glimb_app_canvas();
Painter* glimb_app_painter();
UiContext* glimb_app_ctx();
UiTheme* glimb_app_theme();

// The canvas wraps external pixels without owning them: size w x h, byte size w x h x 4,
// clip level 0 covering the whole surface, blend mode 0, valid (also for null pixels);
// the GPU field is left as it was.
void glimb_canvas_wrap(Canvas* canvas, std::uint32_t* pixels, std::uint64_t w, std::uint64_t h);
void glimb_theme_sync();

// Colour words: 0xRRGGBB -> 0xBBGGRR; with alpha in the top byte.
std::uint32_t glimb_rgb_swap(std::uint64_t colour);
std::uint32_t glimb_argb(std::uint64_t colour, std::uint64_t alpha);
double glimb_band_y(std::uint64_t y);

// Drawing, each with a band fallback.
void glimb_fill_rect(std::uint64_t x, std::uint64_t y, std::uint64_t w, std::uint64_t h,
                     std::uint64_t colour);
void glimb_hline(std::uint64_t x, std::uint64_t y, std::uint64_t w, std::uint64_t colour);
void glimb_vline(std::uint64_t x, std::uint64_t y, std::uint64_t h, std::uint64_t colour);
void glimb_pixel(std::uint64_t x, std::uint64_t y, std::uint64_t colour);
void glimb_frame(std::uint64_t x, std::uint64_t y, std::uint64_t w, std::uint64_t h,
                 std::uint64_t colour);
void glimb_bevel(std::uint64_t x, std::uint64_t y, std::uint64_t w, std::uint64_t h,
                 std::uint64_t colour_a, std::uint64_t colour_b, bool sunken);
void glimb_rrect_fill(std::uint64_t x, std::uint64_t y, std::uint64_t w, std::uint64_t h,
                      std::uint64_t radius, std::uint64_t colour);
void glimb_rrect_stroke(std::uint64_t x, std::uint64_t y, std::uint64_t w, std::uint64_t h,
                        std::uint64_t radius, std::uint64_t thickness, std::uint64_t colour);
void glimb_rrect_bordered(std::uint64_t x, std::uint64_t y, std::uint64_t w, std::uint64_t h,
                          std::uint64_t radius, std::uint64_t border, std::uint64_t border_colour,
                          std::uint64_t fill_colour);
void glimb_shadow(std::uint64_t x, std::uint64_t y, std::uint64_t w, std::uint64_t h,
                  std::uint64_t radius, std::uint64_t alpha_percent, std::uint64_t rings,
                  std::uint64_t colour);
bool glimb_panel(std::uint64_t x, std::uint64_t y, std::uint64_t w, std::uint64_t h,
                 std::uint64_t radius, std::uint64_t fill, std::uint64_t border_colour,
                 std::uint64_t border_width);
bool glimb_panel_fill(std::uint64_t x, std::uint64_t y, std::uint64_t w, std::uint64_t h,
                      std::uint64_t colour);
bool glimb_rrect_outline(std::uint64_t x, std::uint64_t y, std::uint64_t w, std::uint64_t h,
                         std::uint64_t radius, std::uint64_t thickness, std::uint64_t colour);

// Without fallback: false when the bridge is not ready.
bool glimb_draw_widget(std::uint64_t kind, std::uint64_t x, std::uint64_t y, std::uint64_t w,
                       std::uint64_t h, std::uint64_t visual_state, std::int64_t value);
bool glimb_image(const std::uint8_t* pixels, std::uint64_t image_w, std::uint64_t image_h,
                 std::uint64_t flags, std::uint64_t x, std::uint64_t y, std::uint64_t w,
                 std::uint64_t h);
// The image turned by q quarter turns (1..3) and stretched into (x, y, w, h) of the
// painter's canvas under a transform stack; true.
bool glimb_rotated_image(Painter* painter, const ImageView* image, std::uint64_t q, double x,
                         double y, double w, double h);

// UI kind a bridge control kind is drawn as (0: not drawn).
std::int32_t glimb_ui_kind(std::uint64_t kind);
void glimb_node_state(UiNode* node, std::uint64_t visual_state);
void glimb_set_accent(bool on);
std::uint64_t glimb_mask_password(const char* text, std::uint64_t n, char* out,
                                  std::uint64_t capacity);

// Radii.
std::uint64_t glimb_radius_clamp(std::uint64_t r, std::uint64_t w, std::uint64_t h);
std::uint64_t glimb_radius_fallback(std::uint64_t r, std::uint64_t w, std::uint64_t h);
// Ring alpha of glimb_shadow for ring distance f (rings .. 1).
std::uint64_t glimb_shadow_alpha(std::uint64_t alpha_percent, std::uint64_t rings, std::uint64_t f);
void glimb_radius_log(std::uint64_t r, bool glim_path);
void glimb_radius_log_reset(bool on);

// Forgets the bridge, as at process start (in-process tests only).
void glimb_reset_state();
