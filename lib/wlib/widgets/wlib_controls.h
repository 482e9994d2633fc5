// The simple control painters of wlib's widget kinds: label, button, checkbox, slider,
// separator and scrollbar, the radius roles every painter names, and the text helpers
// they share (the longest fitting prefix, shortening with "..."). The text field's
// painter and editing live in wlib_field.h.
//
// Painters take the widget index and draw into the band inside the paint driver's clip;
// colours are theme roles read at paint time, lengths theme values in device pixels.
#pragma once

#include <cstdint>

// Radius roles (the names the radius trace prints).
enum WlibRadiusRole : std::uint64_t {
    WR_KNOPF = 0,
    WR_FELD = 1,
    WR_LISTE = 2,
    WR_KARTE = 3,
    WR_MENUE = 4,
    WR_REITER = 5,
    WR_KACHEL = 6,
    WR_BAHN = 7,
    WR_GRIFF = 8,
    WR_TAFEL = 9,
    WR_HAKEN = 10,
    WR_AUSWAHL = 11,
    WR_TABELLE = 12,
    WR_LEISTE = 13,
};

// Theme roles the painters use.
enum WlibRole : std::uint64_t {
    WROLE_WINDOW_BG = 0,
    WROLE_WINDOW_TEXT = 1,
    WROLE_TEXT_MUTED = 2,
    WROLE_PANEL_BG = 3,
    WROLE_BUTTON_FACE = 4,
    WROLE_BUTTON_HOVER = 5,
    WROLE_BUTTON_PRESSED = 6,
    WROLE_BORDER = 7,
    WROLE_SELECT_BG = 8,
    WROLE_FOCUS_RING = 10,
    WROLE_INPUT_BG = 11,
    WROLE_HEADER_BG = 12,
    WROLE_SCROLL_TRACK = 13,
    WROLE_SCROLL_THUMB = 14,
    WROLE_ACCENT = 15,
    WROLE_SHADOW = 34,
    WROLE_WARNING = 36,
    WROLE_ON_ACCENT = 38,
    WROLE_ACCENT_HOVER = 39,
    WROLE_ACCENT_PRESSED = 40,
};

// Theme values the painters use.
enum WlibValue : std::uint64_t {
    WV_RADIUS_PANEL = 1,
    WV_RADIUS_INPUT = 3,
    WV_BORDER = 4,
    WV_CTRL_H = 9,
    WV_DIVIDER = 12,
    WV_FOCUS = 13,
    WV_SHADOW_OFF = 20,
    WV_SHADOW_OFF_R = 21,
};

// Widget words of the controls.
constexpr std::uint64_t WD_ICON = 28;  // button icon glyph id
constexpr std::uint64_t WD_SLIDER_MIN = 17, WD_SLIDER_MAX = 18;

// Bytes of the shared shortened-text buffer, and the most text bytes it keeps.
constexpr std::uint64_t WLIB_ELLIPSIS_CAP = 192;
constexpr std::uint64_t WLIB_ELLIPSIS_KEEP = 188;

// Small shared helpers.
const char* wlib_wd_text(std::uint64_t widget);
// Baseline of one line of UI text centred in a box of height h starting at y.
std::uint64_t wlib_centred_baseline(std::uint64_t y, std::uint64_t h);

// Text fitting in the UI font: the longest prefix of text[0..n) ending on a code-point
// boundary whose width is at most width (0 when nothing fits).
std::uint64_t wlib_text_fit_bytes(const char* text, std::uint64_t n, std::uint64_t width);
std::uint64_t wlib_text_fit_bytes_font(std::uint64_t font, std::uint64_t size, const char* text,
                                       std::uint64_t n, std::uint64_t width);
// Shortens text[0..n) to width with "..." into the shared buffer: the new length, or 0 when
// the text is drawn unchanged (empty, or it fits). The buffer stays valid until the next call.
std::uint64_t wlib_ellipsize(std::uint64_t size, const char* text, std::uint64_t n,
                             std::uint64_t width);
std::uint64_t wlib_ellipsize_font(std::uint64_t font, std::uint64_t size, const char* text,
                                  std::uint64_t n, std::uint64_t width);
const char* wlib_ellipsis_buffer();

// Label.
void wlib_paint_label(std::uint64_t widget);
// Break offset of a wrapping label's text at width.
std::uint64_t wlib_label_wrap_at(const char* text, std::uint64_t n, std::uint64_t width);
std::uint64_t wlib_label_wrap_height(std::uint64_t widget, std::uint64_t width);
// Line height of the label's two-line form (size + size / 4).
std::uint64_t wlib_label_line_h();

void wlib_paint_button(std::uint64_t widget);
void wlib_paint_checkbox(std::uint64_t widget);

// Slider.
void wlib_paint_slider(std::uint64_t widget);
std::uint64_t wlib_slider_track_x(std::uint64_t widget);
std::uint64_t wlib_slider_track_len(std::uint64_t widget);
std::uint64_t wlib_slider_percent(std::uint64_t widget);
// Value under pointer x along the painted track; stores a changed value and damages the
// widget. The value.
std::uint64_t wlib_slider_drag(std::uint64_t widget, std::uint64_t px);

void wlib_paint_separator(std::uint64_t widget);
// Vertical scrollbar of the given length for rows first .. first + visible of total.
void wlib_paint_scrollbar(std::uint64_t x, std::uint64_t y, std::uint64_t length,
                          std::uint64_t first, std::uint64_t visible, std::uint64_t total);
// Thumb length and offset of a scrollbar (shared with the editor's horizontal bar).
std::uint64_t wlib_scroll_thumb_len(std::uint64_t length, std::uint64_t visible,
                                    std::uint64_t total);
std::uint64_t wlib_scroll_thumb_off(std::uint64_t length, std::uint64_t thumb, std::uint64_t first,
                                    std::uint64_t visible, std::uint64_t total);

void wlib_controls_reset_state();
