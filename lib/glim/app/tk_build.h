// Scene rebuild and widget builders. Whenever the toolkit rebuilds (the first frame, a
// resize, an explicit request) it empties the scene, creates a root column and calls the
// application's build closure, which recreates every widget through the builders below.
// Widgets are known by the ids the application gives them: node indexes change from one
// rebuild to the next, ids do not, and focus and a press held across a rebuild are
// carried over by id.
//
// Builders take sizes in dp and return the new node's index, or -1 when the scene is full
// (or a parent step failed). Note the argument order: tk_button and its plain variants
// take (parent, text, id); the app-drawn variants take (parent, id, text, ...).
#pragma once

#include <cstdint>

#include "lib/glim/ui_records/node.h"
#include "lib/glim/ui_records/ui_ctx.h"

// Class ids of app-drawn and tile buttons.
constexpr std::int32_t TK_CLASS_APP_BUTTON = 7771, TK_CLASS_TILE_BUTTON = 7776;
// A negative coordinate reads as this, so that point tests against it fail.
constexpr std::uint64_t TK_OFFSCREEN = 1099511627776ull;  // 2^40

// Rebuild control (the step calls these).
void tk_rebuild();
void tk_restore_press();
// The widget id of a press held across the last rebuild (0 none).
std::uint64_t tk_pending_press();

// Builders.
std::int64_t tk_content_root();
std::int64_t tk_row(std::int64_t parent);
std::int64_t tk_spacer(std::int64_t parent, std::uint64_t w, std::uint64_t h);
std::int64_t tk_separator(std::int64_t parent);
std::int64_t tk_text_line(std::int64_t parent, const char* text);
std::int64_t tk_button(std::int64_t parent, const char* text, std::uint64_t id);
std::int64_t tk_default_button(std::int64_t parent, const char* text, std::uint64_t id);
std::int64_t tk_icon_button(std::int64_t parent, std::uint32_t code_point, const char* text,
                            std::uint64_t id);

// Layout setters.
void tk_set_size(std::int64_t node, std::uint64_t w, std::uint64_t h);
void tk_set_gap(std::int64_t node, std::uint64_t g);
void tk_set_padding(std::int64_t node, std::uint64_t p);
void tk_set_grow(std::int64_t node, std::uint64_t n);

// Queries.
std::int64_t tk_node_of_widget(std::uint64_t id);
void tk_focus_widget(std::uint64_t id);
std::uint64_t tk_focused_widget();
std::uint64_t tk_node_x(std::int64_t node);
std::uint64_t tk_node_y(std::int64_t node);
std::uint64_t tk_node_w(std::int64_t node);
std::uint64_t tk_node_h(std::int64_t node);
// The toolkit's node painters skip nodes at a negative position.
bool tk_node_offscreen(const UiNode* node);

// The default buttons of the current build (the focus ring is drawn only around these).
bool tk_focus_ring_has(std::uint64_t id);

// The icon button's node painter.
void tk_paint_icon_button(std::uint64_t user, UiContext* ctx, UiNode* node);

void tk_build_reset_state();
