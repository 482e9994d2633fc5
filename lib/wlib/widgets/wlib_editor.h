// wlib's multi-line text editor (widget kind 20, the code editor): two documents of up to
// 9,999 lines, each line a growable UTF-8 byte buffer without its line feed, with a caret
// and a selection, whole-text undo and redo, clipboard copy, cut and paste, auto-indent
// and the usual navigation keys; and the view geometry the keys, the pointer and the
// painter share. A kind-20 widget shows the document its word 7 names (0 or 1).
//
// Lines and columns: a column is a byte offset into its line and always lies on a
// character start (offset 0, the line's length, or a byte that is not 0x80..0xBF).
#pragma once

#include <cstdint>

constexpr std::uint64_t WLIB_EDITOR_DOCS = 2;
constexpr std::uint64_t WLIB_EDITOR_LINES = 10000;
constexpr std::uint64_t WLIB_EDITOR_WORDS = 15;
constexpr std::uint64_t WLIB_EDITOR_SNAPSHOTS = 16;
constexpr std::uint64_t WLIB_EDITOR_CLIP = 65536;
constexpr std::uint64_t WLIB_EDITOR_NONE = ~std::uint64_t{0};

// Document state words.
enum WlibEditorWord : std::uint64_t {
    ED_COUNT = 0,
    ED_LINE = 1,
    ED_COL = 2,
    ED_ANCHOR_LINE = 3,
    ED_ANCHOR_COL = 4,
    ED_TOP = 5,
    ED_LEFT = 6,
    ED_MODIFIED = 7,
    ED_WANT_COL = 8,
    ED_SNAPS = 9,
    ED_SNAP_POS = 10,
    ED_TAB = 11,
    ED_SYNTAX = 12,
    ED_READ_ONLY = 13,
    ED_CRLF = 14,
};
// A document's state words, read and written through wlib_editor_get / wlib_editor_set.
struct WlibEditorDoc {
    std::uint64_t w[WLIB_EDITOR_WORDS];
};
// One line: its bytes (null for an empty line that never grew), length and capacity.
struct WlibEditorLine {
    std::uint8_t* bytes;
    std::uint64_t len;
    std::uint64_t cap;
};
// The text from (l0, c0) up to (l1, c1) of a line table of count lines, lines joined by
// line feeds, into out (at most cap bytes); its whole size in *total. Returns the bytes
// written.
std::uint64_t wlib_editor_range_out(const WlibEditorLine* lines, std::uint64_t count,
                                    std::uint64_t l0, std::uint64_t c0, std::uint64_t l1,
                                    std::uint64_t c1, std::uint8_t* out, std::uint64_t cap,
                                    std::uint64_t* total);
// One undo step: the whole text serialised, its buffer's capacity, and the caret then.
struct WlibEditorSnapshot {
    std::uint8_t* bytes;
    std::uint64_t len;
    std::uint64_t cap;
    std::uint64_t line;
    std::uint64_t col;
};
// Syntax word that hides the line-number gutter.
constexpr std::uint64_t WLIB_EDITOR_NO_GUTTER = 255;

std::uint64_t wlib_editor_get(std::uint64_t doc, std::uint64_t word);
void wlib_editor_set(std::uint64_t doc, std::uint64_t word, std::uint64_t value);
// The widget whose size the scrolling step uses (0 until bound).
void wlib_editor_bind(std::uint64_t doc, std::uint64_t widget);
std::uint64_t wlib_editor_bound(std::uint64_t doc);

// Line access (null / 0 for a line that does not exist).
const char* wlib_editor_line(std::uint64_t doc, std::uint64_t line);
std::uint64_t wlib_editor_line_len(std::uint64_t doc, std::uint64_t line);
std::uint64_t wlib_editor_line_cap(std::uint64_t doc, std::uint64_t line);

// Model. A load starts a new document: caret at the start, unmodified, no undo or redo.
void wlib_editor_load(std::uint64_t doc, const char* text, std::uint64_t length);
std::uint64_t wlib_editor_text(std::uint64_t doc, char* buffer, std::uint64_t capacity);
std::uint64_t wlib_editor_text_size(std::uint64_t doc);
void wlib_editor_insert(std::uint64_t doc, const char* text, std::uint64_t length);
bool wlib_editor_delete_selection(std::uint64_t doc);
bool wlib_editor_split_line(std::uint64_t doc);
void wlib_editor_join_lines(std::uint64_t doc, std::uint64_t line);
bool wlib_editor_has_selection(std::uint64_t doc);
// Earlier / later end of the selection as line << 32 | column.
std::uint64_t wlib_editor_sel_start(std::uint64_t doc);
std::uint64_t wlib_editor_sel_end(std::uint64_t doc);
void wlib_editor_collapse(std::uint64_t doc);
void wlib_editor_clamp(std::uint64_t doc);

// Line primitives.
bool wlib_editor_line_insert(std::uint64_t doc, std::uint64_t at);
void wlib_editor_line_remove(std::uint64_t doc, std::uint64_t at);
bool wlib_editor_bytes_insert(std::uint64_t doc, std::uint64_t line, std::uint64_t offset,
                              const char* bytes, std::uint64_t n);
void wlib_editor_bytes_delete(std::uint64_t doc, std::uint64_t line, std::uint64_t offset,
                              std::uint64_t n);
bool wlib_editor_grow_line(std::uint64_t doc, std::uint64_t line, std::uint64_t need);

// Characters of one line.
bool wlib_editor_is_word(std::uint64_t byte);
bool wlib_editor_is_char_start(std::uint64_t doc, std::uint64_t line, std::uint64_t offset);
std::uint64_t wlib_editor_prev_char(std::uint64_t doc, std::uint64_t line, std::uint64_t offset);
std::uint64_t wlib_editor_next_char(std::uint64_t doc, std::uint64_t line, std::uint64_t offset);
std::uint64_t wlib_editor_char_count(std::uint64_t doc, std::uint64_t line, std::uint64_t n);
std::uint64_t wlib_editor_char_offset(std::uint64_t doc, std::uint64_t line, std::uint64_t k);
std::uint64_t wlib_editor_indent(std::uint64_t doc, std::uint64_t line);

// Movement.
void wlib_editor_move_lines(std::uint64_t doc, bool up, std::uint64_t n);
void wlib_editor_word_left(std::uint64_t doc);
void wlib_editor_word_right(std::uint64_t doc);

// Undo.
bool wlib_editor_snapshot(std::uint64_t doc);
void wlib_editor_undo_restore(std::uint64_t doc, std::uint64_t slot);
void wlib_editor_undo(std::uint64_t doc);
void wlib_editor_redo(std::uint64_t doc);

// Clipboard.
void wlib_editor_copy(std::uint64_t doc);
void wlib_editor_paste(std::uint64_t doc);

// Keys of a focused kind-20 widget; 0.
std::uint64_t wlib_editor_key(std::uint64_t widget, std::uint64_t key);

// View geometry (pixels).
std::uint64_t wlib_editor_line_px();
std::uint64_t wlib_editor_cell_px();
std::uint64_t wlib_editor_rows(std::uint64_t widget);
std::uint64_t wlib_editor_gutter_px(std::uint64_t doc);
std::uint64_t wlib_editor_cols(std::uint64_t widget, std::uint64_t doc);
void wlib_editor_follow(std::uint64_t doc);
void wlib_editor_click(std::uint64_t widget, std::uint64_t x, std::uint64_t y);
// Pointer press (bits 0x8: extend the selection) and drag with the primary button held.
void wlib_editor_press(std::uint64_t widget, std::uint64_t x, std::uint64_t y, std::uint64_t bits);
void wlib_editor_drag(std::uint64_t widget, std::uint64_t x, std::uint64_t y);

// Forgets both documents and releases their buffers (in-process tests only).
void wlib_editor_reset_state();
