// The layout trace: where the launcher's widgets ended up after layout, one trace line
// per widget, followed by the toolkit's text layout report. The list style is reported
// once after start-up, the tile style after start-up and after every step that follows
// a search in the tile style or an opening of the window.
#pragma once

#include <cstdint>

// The tag word of the tile summary line.
constexpr char LAYOUT_TILE_TAG[] = "kacheln";

// The start-up report; in the tile style the tile report alone.
void launcher_trace_layout() noexcept;
void launcher_trace_tiles() noexcept;
// One rectangle line for a widget id; nothing when no node has it.
void launcher_trace_widget(std::uint64_t id) noexcept;
void launcher_trace_rect(std::uint64_t id, std::uint64_t kind, std::uint64_t x, std::uint64_t y,
                         std::uint64_t w, std::uint64_t h) noexcept;
