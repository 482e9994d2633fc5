// The single-line UTF-8 edit buffer behind every text field: it edits bytes in storage
// the caller owns and keeps a caret, a selection anchor and a marked range as byte
// offsets on character boundaries. It never allocates and never terminates the text.
#pragma once

#include <cstdint>

struct EditBuffer {
    std::uint8_t* data;        // the text bytes, owned by the caller
    std::uint64_t length;      // bytes of text
    std::uint64_t capacity;    // bytes the storage holds; length never exceeds it
    std::uint64_t caret;       // byte position of the caret
    std::uint64_t anchor;      // other end of the selection (== caret: none)
    std::uint64_t mark_start;  // marked range, present when start < end
    std::uint64_t mark_end;
    std::uint32_t no_copy;  // copy and cut refuse (password fields)
};

// Measures the width of data[0..n) as the caller draws it.
struct EditMeasure {
    double (*fn)(void* host, const std::uint8_t* data, std::uint64_t n, EditMeasure* self);
};

void edit_clear(EditBuffer* b);
void edit_init(EditBuffer* b, std::uint8_t* storage, std::uint64_t capacity);

std::uint8_t* edit_data(const EditBuffer* b);
std::uint64_t edit_len(const EditBuffer* b);
std::uint64_t edit_caret(const EditBuffer* b);
std::uint64_t edit_anchor(const EditBuffer* b);
std::uint64_t edit_mark_start(const EditBuffer* b);
std::uint64_t edit_mark_end(const EditBuffer* b);
std::uint32_t edit_no_copy(const EditBuffer* b);
void edit_set_no_copy(EditBuffer* b, std::uint32_t flag);
bool edit_has_selection(const EditBuffer* b);
bool edit_has_mark(const EditBuffer* b);
std::uint64_t edit_sel_start(const EditBuffer* b);
std::uint64_t edit_sel_end(const EditBuffer* b);
// The byte at p; 0 for a position at or beyond the length.
std::uint8_t edit_byte_at(const EditBuffer* b, std::uint64_t p);

bool edit_is_boundary(const EditBuffer* b, std::uint64_t p);
std::uint64_t edit_snap(const EditBuffer* b, std::uint64_t p);
std::uint64_t edit_prev_char(const EditBuffer* b, std::uint64_t p);
std::uint64_t edit_next_char(const EditBuffer* b, std::uint64_t p);

void edit_set_len(EditBuffer* b, std::uint64_t n);
void edit_select_all(EditBuffer* b);
void edit_set_selection(EditBuffer* b, std::uint64_t caret, std::uint64_t anchor);
void edit_move_caret(EditBuffer* b, std::uint64_t p, bool extend);

// Replaces the range between a and b by n bytes; false (nothing changed) when the result
// would not fit. The bytes may lie inside the buffer's own text.
bool edit_replace(EditBuffer* b, std::uint64_t a, std::uint64_t z, const std::uint8_t* bytes,
                  std::uint64_t n);
bool edit_insert(EditBuffer* b, const std::uint8_t* bytes, std::uint64_t n);
bool edit_delete_range(EditBuffer* b, std::uint64_t a, std::uint64_t z);
bool edit_delete_selection(EditBuffer* b);
bool edit_backspace(EditBuffer* b);
bool edit_delete_forward(EditBuffer* b);

void edit_caret_left(EditBuffer* b, bool extend);
void edit_caret_right(EditBuffer* b, bool extend);
void edit_caret_home(EditBuffer* b, bool extend);
void edit_caret_end(EditBuffer* b, bool extend);

std::uint64_t edit_copy(const EditBuffer* b, std::uint8_t* out, std::uint64_t size);
std::uint64_t edit_cut(EditBuffer* b, std::uint8_t* out, std::uint64_t size);
double edit_measure_to(const EditBuffer* b, std::uint64_t p, EditMeasure* closure, void* host);
