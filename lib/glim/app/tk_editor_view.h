// Editor views: scene nodes that host one of the toolkit's two code-editor instances.
// A registry of 2 slots (editor instance and node, both -1 when unused) is emptied at
// every rebuild; a builder would refill it during the build callback. The frame step
// routes presses, drags and keys to the view under the pointer or with the focus, and
// the view's paint callback fits the instance to the node and paints it.
#pragma once

#include <cstdint>

#include "lib/glim/ui_records/node.h"
#include "lib/glim/ui_records/ui_ctx.h"

// The first slot whose node contains the point, -1 none; the slot of a node, -1 none.
std::int64_t tk_editor_view_at(std::int64_t x, std::int64_t y);
std::int64_t tk_editor_view_of_node(std::int64_t node);
// A press on the view's slot: a press in its scrollbar column scrolls (false); any other
// places the caret (mods bit 3 extends the selection) and the view becomes the dragged
// one (true).
bool tk_editor_view_down(std::int64_t view, std::int64_t x, std::int64_t y, std::int64_t mods);
// A move with the button held: the selection grows to the pointer.
void tk_editor_view_drag(std::int64_t view, std::int64_t x, std::int64_t y);
void tk_editor_view_key(std::int64_t view, std::uint64_t key);
// The editor view's node paint callback.
void tk_paint_editor_view(std::uint64_t user, UiContext* ctx, UiNode* node);
