// Search and the result list: the search text turned into up to 24 app rows and up to
// 12 file rows (at most 32 in all), written as one two-column text for the result
// list (per row: first column, tab, second column, line feed) with one icon word per
// row; and opening a row.
#pragma once

#include <cstdint>

constexpr std::uint64_t SEARCH_APP_ROWS = 24;
constexpr std::uint64_t SEARCH_FILE_ROWS = 12;
constexpr std::uint64_t SEARCH_ROWS = 32;
// Write positions in the result text below which columns are still written.
constexpr std::uint64_t SEARCH_APP_LIMIT = 3900;
constexpr std::uint64_t SEARCH_FILE_LIMIT = 3800;
constexpr std::uint64_t SEARCH_DIR_LIMIT = 3880;
constexpr std::uint64_t SEARCH_PATH_CAP = 250;
// The errors a refused file row answers in place of the open call: its path is not whole
// (it may name another file), or it names something other than a regular file.
constexpr std::int64_t SEARCH_PATH_NOT_WHOLE = -36;
constexpr std::int64_t SEARCH_NOT_A_FILE = -22;

// Rebuilds the result state from the query and the view flags, refreshes the tiles in
// the tile style, selects row 0 of the list and asks the toolkit for a rebuild.
void launcher_search() noexcept;
// Opens a row of the current results: starts the app or opens the file. A file is opened
// only when its rebuilt path is whole and names a regular file; otherwise, and when the
// open call fails, the failure box is shown.
void launcher_open_row(std::uint64_t row) noexcept;
