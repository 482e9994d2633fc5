// App-drawn widgets: nodes whose painting the application does itself, and the small
// painters the toolkit offers for switches, segment buttons, menu items and panels.
//
// - tk_custom: a label node whose paint closure gets the node's rectangle. At most 12
//   per build are painted; further ones are built but stay blank.
// - tk_app_button: a push button painted by the application. The scene paints its box
//   from the class rules (no background unless hovered or pressed), then the one
//   process-wide button closure (the last one registered) gets (arg, x, y, w, h, state)
//   with state bits 2 hover, 4 pressed, 8 focused. tk_tile_button adds the tile class,
//   which draws no border.
//
// Note the argument order: (parent, id, text, ...), unlike tk_button.
#pragma once

#include <cstdint>

#include "lib/glim/app/tk_state.h"
#include "lib/glim/ui_records/ui_ctx.h"

// The application's button paint closure.
struct TkAppPaint {
    void (*fn)(std::uint64_t arg, std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h,
               std::uint64_t state, TkAppPaint* self);
};
constexpr std::uint64_t TK_PAINT_HOVER = 2, TK_PAINT_PRESSED = 4, TK_PAINT_FOCUSED = 8;

std::int64_t tk_custom(std::int64_t parent, std::uint64_t id, std::uint64_t width_dp,
                       std::uint64_t height_dp, TkCustomPaint* paint);
void tk_paint_custom(std::uint64_t user, UiContext* ctx, UiNode* node);

std::int64_t tk_app_button(std::int64_t parent, std::uint64_t id, const char* text, std::uint64_t w,
                           std::uint64_t h, std::uint64_t arg, TkAppPaint* paint);
std::int64_t tk_tile_button(std::int64_t parent, std::uint64_t id, const char* text,
                            std::uint64_t w, std::uint64_t h, std::uint64_t arg, TkAppPaint* paint);
void tk_paint_app_button(std::uint64_t user, UiContext* ctx, UiNode* node);
// The state bits of a node for the button closure.
std::uint64_t tk_paint_state(const UiNode* node);

// Painters no builder attaches (node paint callbacks; each skips a node at a negative
// position). Switch: user word 1 wraps the label. Segment: user word's low byte is the
// segment's index, its second byte the selected index. Menu item: the node's value is an
// icon code point.
void tk_paint_switch(std::uint64_t user, UiContext* ctx, UiNode* node);
void tk_paint_segment(std::uint64_t user, UiContext* ctx, UiNode* node);
void tk_paint_menu_item(std::uint64_t user, UiContext* ctx, UiNode* node);
void tk_paint_panel(std::uint64_t user, UiContext* ctx, UiNode* node);

// Breaks at most 190 bytes of text into at most 3 lines (rows of 80 bytes, at most 79
// bytes each) that fit the width at 13 dp, at blanks; the number of lines.
constexpr std::uint64_t TK_WRAP_LINES = 3, TK_WRAP_ROW = 80, TK_WRAP_INPUT = 190;
std::uint64_t tk_wrap_label(const char* text, double width, char out[TK_WRAP_LINES][TK_WRAP_ROW]);

void tk_custom_reset_state();
