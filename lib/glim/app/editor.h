// The toolkit's code editor: two independent instances (EditorView 0 and 1), each a
// multi-line UTF-8 text of up to 9,999 lines with a caret and a selection, whole-text
// undo and redo, clipboard copy, cut and paste, auto-indent and the usual navigation
// keys. The editor-view host maps scene nodes to instances, routes presses, drags and
// keys to them and paints them (editor_paint.h); an instance's size in rows and columns
// is set from its node's box before each paint (editor_fit_view). Keys change nothing on
// screen by themselves: the host requests the repaint.
//
// Lines and columns: a column is a byte offset into its line and always lies on a
// character start (offset 0, the line's length, or a byte that is not 0x80..0xBF). Line
// text never holds a line feed. Tokens, keyword lists and colour mixing follow wlib's
// code editor (wlib_editor_paint.h), whose tokeniser is used as it is.
#pragma once

#include <cstdint>

constexpr std::uint64_t EDITOR_VIEWS = 2;
constexpr std::uint64_t EDITOR_LINES = 10000;  // line slots; at most 9,999 are used
constexpr std::uint64_t EDITOR_WORDS = 17;
constexpr std::uint64_t EDITOR_SNAPSHOTS = 16;
constexpr std::uint64_t EDITOR_CLIP = 65536;
constexpr std::uint64_t EDITOR_NONE = ~std::uint64_t{0};
// Syntax word that hides the line-number gutter.
constexpr std::uint64_t EDITOR_NO_GUTTER = 255;

// State words of an instance.
enum EditorWord : std::uint64_t {
    EW_COUNT = 0,        // line count (at least 1 once text is loaded)
    EW_LINE = 1,         // caret line
    EW_COL = 2,          // caret column (byte offset)
    EW_ANCHOR_LINE = 3,  // selection anchor
    EW_ANCHOR_COL = 4,
    EW_TOP = 5,        // first visible line
    EW_LEFT = 6,       // first visible column, in characters
    EW_MODIFIED = 7,   // set by every edit, undo and redo; the host clears it
    EW_WANT_COL = 8,   // desired character column of vertical moves, EDITOR_NONE = none
    EW_SNAPS = 9,      // snapshot count 0..16
    EW_SNAP_POS = 10,  // undo restores snapshot position - 1 next
    EW_TAB = 11,       // Tab inserts this many spaces when 1..8, else 4
    EW_SYNTAX = 12,    // 0 none, 1 the makers' language, 2 shell; 255 hides the gutter
    EW_READ_ONLY = 13,
    EW_CRLF = 14,  // the last loaded text had carriage returns
    EW_ROWS = 15,  // visible rows (editor_fit_view)
    EW_COLS = 16,  // visible columns (editor_fit_view)
};

// Words of view 0 or 1; a read of another view or word gives 0, such a write is ignored.
std::uint64_t editor_get(std::uint64_t view, std::uint64_t word);
void editor_set(std::uint64_t view, std::uint64_t word, std::uint64_t value);

// Line records: field 0 the bytes (as an address, 0 for a line that never grew), 1 the
// length, 2 the capacity; 0 for a line that does not exist.
std::uint64_t editor_line(std::uint64_t view, std::uint64_t line, std::uint64_t field);
const char* editor_line_text(std::uint64_t view, std::uint64_t line);
std::uint64_t editor_line_len(std::uint64_t view, std::uint64_t line);
// Grows a line's buffer to hold `need` bytes (in steps of 64); false when memory fails.
bool editor_grow_line(std::uint64_t view, std::uint64_t line, std::uint64_t need);

// Model. A load starts a new document: caret at the start, unmodified, no undo or redo.
void editor_load(std::uint64_t view, const char* text, std::uint64_t length);
// The text, lines joined by single line feeds, cut at the capacity; the bytes written.
std::uint64_t editor_text(std::uint64_t view, char* buffer, std::uint64_t capacity);
// Sum of (length + 1) over the lines.
std::uint64_t editor_text_size(std::uint64_t view);
// Types or pastes text at the caret (replacing the selection); nothing when read-only.
void editor_insert(std::uint64_t view, const char* text, std::uint64_t length);
bool editor_delete_selection(std::uint64_t view);
bool editor_has_selection(std::uint64_t view);
// Earlier and later end of the selection as line << 32 | column.
std::uint64_t editor_sel_start(std::uint64_t view);
std::uint64_t editor_sel_end(std::uint64_t view);
// Character starts among the first n bytes of a line; the byte offset of character k
// (the length when the line has fewer).
std::uint64_t editor_char_count(std::uint64_t view, std::uint64_t line, std::uint64_t n);
std::uint64_t editor_char_offset(std::uint64_t view, std::uint64_t line, std::uint64_t k);

// Undo: a snapshot of the whole text and the caret (false when no buffer could be had);
// restoring a snapshot slot.
bool editor_undo_push(std::uint64_t view);
void editor_undo_restore(std::uint64_t view, std::uint64_t slot);

// Clipboard, through the instances' shared 64 KiB buffer.
void editor_copy(std::uint64_t view);
void editor_paste(std::uint64_t view);

// One key (key codes of the window client; Shift and Ctrl as the key decoder last saw
// them). editor_key forwards to editor_handle_key.
void editor_key(std::uint64_t view, std::uint64_t key);
void editor_handle_key(std::uint64_t view, std::uint64_t key);

// Geometry in pixels, from the display's monospace size and UI scale.
std::uint64_t editor_scale();
std::uint64_t editor_line_px();
std::uint64_t editor_cell_px();
std::uint64_t editor_gutter_px(std::uint64_t view);
std::uint64_t editor_bar_width();
std::uint64_t editor_rows(std::uint64_t view);
std::uint64_t editor_cols(std::uint64_t view);
// Sets the visible rows and columns for a box of w x h pixels.
void editor_fit_view(std::uint64_t view, std::int64_t w, std::int64_t h);
// Scrolls so that the caret is visible.
void editor_follow(std::uint64_t view);

// Pointer, with (x, y) the view's box origin and (px, py) the pointer.
void editor_hit(std::uint64_t view, std::int64_t x, std::int64_t y, std::int64_t px,
                std::int64_t py);
void editor_click(std::uint64_t view, std::int64_t x, std::int64_t y, std::int64_t px,
                  std::int64_t py, bool extend);
void editor_drag(std::uint64_t view, std::int64_t x, std::int64_t y, std::int64_t px,
                 std::int64_t py);
// True when the press was taken by the vertical scrollbar column (and scrolled).
bool editor_scrollbar_click(std::uint64_t view, std::int64_t x, std::int64_t y, std::int64_t w,
                            std::int64_t h, std::int64_t px, std::int64_t py);

// Forgets both instances and releases their buffers (in-process tests only).
void editor_reset_state();
