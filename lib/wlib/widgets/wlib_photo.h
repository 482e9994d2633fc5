// The photo viewer (widget kind 16): a photo of 32-bit 0xAARRGGBB pixels (row after row,
// each row exactly the photo's width long) shown zoomed, panned and turned by quarter
// turns, with one selection rectangle shared by every viewer.
//
// Widget words: 17 pixels, 18 and 19 photo width and height, 20 zoom in percent (0 counts
// as 1), 21 and 22 pan x and y in window pixels (two's complement, may be negative),
// 23 quarter turns clockwise (0..3), 24 selection mode (1 = pressing selects).
#pragma once

#include <cstdint>

enum WlibPhotoWord : std::uint64_t {
    WD_PHOTO_PIXELS = 17,
    WD_PHOTO_W = 18,
    WD_PHOTO_H = 19,
    WD_PHOTO_ZOOM = 20,
    WD_PHOTO_PAN_X = 21,
    WD_PHOTO_PAN_Y = 22,
    WD_PHOTO_TURNS = 23,
    WD_PHOTO_SELECT = 24,
};

// Shown size (width and height exchanged for an odd number of quarter turns).
std::uint64_t wlib_photo_view_w(std::uint64_t widget);
std::uint64_t wlib_photo_view_h(std::uint64_t widget);
// Zoomed shown size.
std::uint64_t wlib_photo_zoom_w(std::uint64_t widget);
std::uint64_t wlib_photo_zoom_h(std::uint64_t widget);
// Window position of the shown photo's top-left corner, pan included.
std::int64_t wlib_photo_origin_x(std::uint64_t widget);
std::int64_t wlib_photo_origin_y(std::uint64_t widget);
// Shown-photo pixel under window x (y): 0 at or left of (above) the origin, capped at the
// last column (row) of the shown photo.
std::uint64_t wlib_photo_src_x(std::uint64_t widget, std::uint64_t px);
std::uint64_t wlib_photo_src_y(std::uint64_t widget, std::uint64_t py);

// The shared selection: corners in shown-photo pixels, both ends included.
bool wlib_photo_sel_active();
std::uint64_t wlib_photo_sel_x0();
std::uint64_t wlib_photo_sel_y0();
std::uint64_t wlib_photo_sel_x1();
std::uint64_t wlib_photo_sel_y1();
void wlib_photo_sel_clear();

// Adds to the pan of a photo viewer and damages it.
void wlib_photo_pan(std::uint64_t widget, std::int64_t dx, std::int64_t dy);
// Pointer press and drag with the primary button held (window pixels).
void wlib_photo_press(std::uint64_t widget, std::uint64_t x, std::uint64_t y);
void wlib_photo_drag(std::uint64_t widget, std::uint64_t x, std::uint64_t y);

void wlib_paint_photo(std::uint64_t widget);

void wlib_photo_reset_state();
