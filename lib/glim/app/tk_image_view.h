// Image views: scene nodes showing a borrowed straight-alpha RGBA picture at a zoom
// (percent), turned by quarter turns, panned, with an optional rectangular pixel
// selection. A registry of 16 slots lives in the toolkit state; its count is emptied at
// every rebuild (a builder would refill it during the build callback). A press pans,
// or on an unrotated image in selection mode selects; the drag continues either until
// the button is released.
//
// Displayed size: the image's width and height, exchanged for an odd rotation, scaled by
// zoom / 100; the image is centred in the node and offset by the pan.
#pragma once

#include <cstdint>

#include "lib/glim/ui_records/node.h"
#include "lib/glim/ui_records/ui_ctx.h"

// A press: the widget id of a view whose pan reports activation, else 0.
std::int64_t tk_image_view_down(std::int64_t x, std::int64_t y);
// Every pointer move: continues a selection or a pan.
void tk_image_view_drag(std::int64_t x, std::int64_t y);
// The image view's node paint callback.
void tk_paint_image_view(std::uint64_t user, UiContext* ctx, UiNode* node);

// The displayed size of slot i (0 x 0 when it shows nothing); false for no slot.
bool tk_image_view_size(std::int64_t slot, std::uint64_t* dw, std::uint64_t* dh);
// The image pixel under a point for slot i, clamped to the image; false when the slot
// has no picture or no node.
bool tk_image_view_point(std::int64_t slot, std::int64_t x, std::int64_t y, std::uint64_t* u,
                         std::uint64_t* v);

// Releases the buffer of turned pictures (in-process tests only).
void tk_image_view_reset_state();
