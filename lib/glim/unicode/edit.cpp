/*
 * Typing, pasting, deletion and cutting all end in edit_replace, which shifts the bytes after the
 * range, places the new ones and repositions caret, anchor and mark. Most positions passed in are
 * first moved back to a character start by edit_snap, so edits do not split a UTF-8 sequence.
 * edit_set_len is the other way to change the length: it moves no bytes and serves text already
 * present in the storage. A new record goes through edit_clear, then edit_init.
 */
#include "lib/glim/unicode/edit.h"

#include <cstring>

namespace {

bool is_continuation(std::uint8_t b) {
    return (b & 0xC0) == 0x80;
}
std::uint64_t min_u64(std::uint64_t a, std::uint64_t b) {
    return a < b ? a : b;
}

}  // namespace

// Leaves capacity at 0, so edit_replace refuses any new bytes until edit_init supplies storage.
void edit_clear(EditBuffer* b) {
    *b = EditBuffer{};
}

// Does not touch no_copy: a copy ban outlives a change of storage, and a fresh record needs
// edit_clear first.
void edit_init(EditBuffer* b, std::uint8_t* storage, std::uint64_t capacity) {
    b->data = storage;
    b->capacity = capacity;
    b->length = 0;
    b->caret = 0;
    b->anchor = 0;
    b->mark_start = 0;
    b->mark_end = 0;
}

std::uint8_t* edit_data(const EditBuffer* b) {
    return b->data;
}
std::uint64_t edit_len(const EditBuffer* b) {
    return b->length;
}
std::uint64_t edit_caret(const EditBuffer* b) {
    return b->caret;
}
std::uint64_t edit_anchor(const EditBuffer* b) {
    return b->anchor;
}
std::uint64_t edit_mark_start(const EditBuffer* b) {
    return b->mark_start;
}
std::uint64_t edit_mark_end(const EditBuffer* b) {
    return b->mark_end;
}
std::uint32_t edit_no_copy(const EditBuffer* b) {
    return b->no_copy;
}
void edit_set_no_copy(EditBuffer* b, std::uint32_t flag) {
    b->no_copy = flag != 0 ? 1 : 0;
}
bool edit_has_selection(const EditBuffer* b) {
    return b->caret != b->anchor;
}
bool edit_has_mark(const EditBuffer* b) {
    return b->mark_start < b->mark_end;
}
std::uint64_t edit_sel_start(const EditBuffer* b) {
    return min_u64(b->caret, b->anchor);
}
std::uint64_t edit_sel_end(const EditBuffer* b) {
    return b->caret > b->anchor ? b->caret : b->anchor;
}

std::uint8_t edit_byte_at(const EditBuffer* b, std::uint64_t p) {
    return p < b->length ? b->data[p] : 0;
}

// Both ends of the text count as boundaries, and the length test comes before the read, so data[p]
// stays within the text. In C3 A9 ("é"), position 1 is not a boundary.
bool edit_is_boundary(const EditBuffer* b, std::uint64_t p) {
    return p == 0 || p >= b->length || !is_continuation(b->data[p]);
}

std::uint64_t edit_snap(const EditBuffer* b, std::uint64_t p) {
    p = min_u64(p, b->length);
    while (p > 0 && !edit_is_boundary(b, p)) --p;
    return p;
}

std::uint64_t edit_prev_char(const EditBuffer* b, std::uint64_t p) {
    if (p == 0) return 0;
    // For p = 1 the loop is skipped and 0 is returned; stopping at q >= 1 keeps the unsigned q
    // from wrapping.
    for (std::uint64_t q = p - 1; q >= 1; --q) {
        if (edit_is_boundary(b, q)) return q;
    }
    return 0;
}

std::uint64_t edit_next_char(const EditBuffer* b, std::uint64_t p) {
    if (p >= b->length) return b->length;
    std::uint64_t q = p + 1;
    while (q < b->length && !edit_is_boundary(b, q)) ++q;
    return q;
}

// The length must be stored first, because edit_snap clamps the four positions to it. A mark
// wholly beyond the new end collapses to an empty one.
void edit_set_len(EditBuffer* b, std::uint64_t n) {
    b->length = min_u64(n, b->capacity);
    b->caret = edit_snap(b, b->caret);
    b->anchor = edit_snap(b, b->anchor);
    b->mark_start = edit_snap(b, b->mark_start);
    b->mark_end = edit_snap(b, b->mark_end);
    if (b->mark_end < b->mark_start) b->mark_end = b->mark_start;
}

void edit_select_all(EditBuffer* b) {
    b->anchor = 0;
    b->caret = b->length;
}

void edit_set_selection(EditBuffer* b, std::uint64_t caret, std::uint64_t anchor) {
    b->caret = edit_snap(b, caret);
    b->anchor = edit_snap(b, anchor);
}

void edit_move_caret(EditBuffer* b, std::uint64_t p, bool extend) {
    b->caret = edit_snap(b, p);
    if (!extend) b->anchor = b->caret;
}

bool edit_replace(EditBuffer* b, std::uint64_t a, std::uint64_t z, const std::uint8_t* bytes,
                  std::uint64_t n) {
    a = edit_snap(b, a);
    z = edit_snap(b, z);
    const std::uint64_t lo = min_u64(a, z);
    const std::uint64_t hi = a > z ? a : z;
    const std::uint64_t len = b->length;
    const std::uint64_t new_len = len - (hi - lo) + n;
    // Testing n alone first rejects huge values for which the sum in new_len would wrap round and
    // seem to fit.
    if (n > b->capacity || new_len > b->capacity) return false;

    std::uint8_t* d = b->data;
    if (n <= hi - lo) {
        // Shrinking or same size: the new bytes go in first (wherever they lie, they are
        // read before the tail moves), then the tail moves left.
        if (n > 0) std::memmove(d + lo, bytes, n);
        if (len > hi) std::memmove(d + lo + n, d + hi, len - hi);
    } else {
        // Growing: the tail moves right by delta first. New bytes that lie in the
        // buffer's own storage (pasting its own text) are then read where the move left
        // them; bytes the move overwrites (storage just past the text, which holds no
        // text) cannot be read, and the request is refused before anything changes.
        const std::uint64_t delta = n - (hi - lo);
        const auto base = reinterpret_cast<std::uintptr_t>(d);
        const auto src = reinterpret_cast<std::uintptr_t>(bytes);
        const bool overlaps = src < base + b->capacity && src + n > base;
        const auto s = static_cast<std::int64_t>(src - base);  // may be below 0
        const auto ilen = static_cast<std::int64_t>(len);
        const auto idelta = static_cast<std::int64_t>(delta);
        const auto in = static_cast<std::int64_t>(n);
        // The tail move may write over [len, len + delta), so a source touching that gap is
        // refused. With len = 4 and delta = 2, a source at 3..5 fails, while one starting at 6
        // passes.
        if (overlaps && s < ilen + idelta && s + in > ilen) return false;
        if (len > hi) std::memmove(d + hi + delta, d + hi, len - hi);
        if (!overlaps) {
            std::memcpy(d + lo, bytes, n);
        } else {
            // Pieces of the source: before hi (unmoved), in the old tail (moved by delta),
            // beyond the moved tail (unmoved). Copied in this order none overwrites the
            // next before it is read.
            const auto ihi = static_cast<std::int64_t>(hi);
            // Inserting bytes 1..3 of "abcd" at 2 gives s = 1, delta = 2, and the move leaves
            // "abcdcd". Then cut1 = 1 copies "b" from its old place, and cut2 = 2 takes "c" from
            // offset 4, where the tail now lies, giving "abbccd".
            const std::int64_t cut1 = s < ihi ? (ihi - s < in ? ihi - s : in) : 0;
            const std::int64_t end2 = ilen - s < in ? ilen - s : in;
            const std::int64_t cut2 = end2 > cut1 ? end2 : cut1;
            if (cut1 > 0) std::memmove(d + lo, bytes, static_cast<std::uint64_t>(cut1));
            if (cut2 > cut1) {
                std::memmove(d + lo + cut1, bytes + cut1 + delta,
                             static_cast<std::uint64_t>(cut2 - cut1));
            }
            // Holds only for a source wholly beyond the moved tail: end2 is then negative, both
            // cuts are 0 and this copies all n bytes.
            if (in > cut2) {
                std::memmove(d + lo + cut2, bytes + cut2, static_cast<std::uint64_t>(in - cut2));
            }
        }
    }

    b->length = new_len;
    b->caret = lo + n;
    b->anchor = lo + n;
    // A mark end below its start (stored so by a caller) is raised to it first, as
    // edit_set_len does, so that moving the mark can never take its end below zero.
    if (b->mark_end < b->mark_start) b->mark_end = b->mark_start;
    // An insertion at the mark's start or inside it drops the mark; one exactly at its end leaves
    // it unchanged.
    if (b->mark_end > lo && b->mark_start <= hi) {
        b->mark_start = 0;
        b->mark_end = 0;
    } else if (b->mark_start > hi) {
        // Subtracting before adding cannot go below zero, since mark_start > hi. Replacing 2..4 by
        // 5 bytes moves a mark at 6..9 to 9..12.
        b->mark_start = b->mark_start - (hi - lo) + n;
        b->mark_end = b->mark_end - (hi - lo) + n;
    }
    return true;
}

bool edit_insert(EditBuffer* b, const std::uint8_t* bytes, std::uint64_t n) {
    return edit_replace(b, b->caret, b->anchor, bytes, n);
}

// An empty range also succeeds, and still collapses the selection to that point.
bool edit_delete_range(EditBuffer* b, std::uint64_t a, std::uint64_t z) {
    return edit_replace(b, a, z, nullptr, 0);
}

bool edit_delete_selection(EditBuffer* b) {
    if (!edit_has_selection(b)) return false;
    return edit_delete_range(b, b->caret, b->anchor);
}

// Removes one code point, so a letter followed by a combining accent takes two calls.
bool edit_backspace(EditBuffer* b) {
    if (edit_has_selection(b)) return edit_delete_selection(b);
    if (b->caret == 0) return false;
    return edit_delete_range(b, edit_prev_char(b, b->caret), b->caret);
}

bool edit_delete_forward(EditBuffer* b) {
    if (edit_has_selection(b)) return edit_delete_selection(b);
    if (b->caret >= b->length) return false;
    return edit_delete_range(b, b->caret, edit_next_char(b, b->caret));
}

// Without extend, a selection collapses to its left edge and the caret goes no further: caret 7,
// anchor 3 gives 3.
void edit_caret_left(EditBuffer* b, bool extend) {
    if (!extend && edit_has_selection(b)) {
        b->caret = b->anchor = edit_sel_start(b);
        return;
    }
    edit_move_caret(b, edit_prev_char(b, b->caret), extend);
}

void edit_caret_right(EditBuffer* b, bool extend) {
    if (!extend && edit_has_selection(b)) {
        b->caret = b->anchor = edit_sel_end(b);
        return;
    }
    edit_move_caret(b, edit_next_char(b, b->caret), extend);
}

void edit_caret_home(EditBuffer* b, bool extend) {
    edit_move_caret(b, 0, extend);
}
void edit_caret_end(EditBuffer* b, bool extend) {
    edit_move_caret(b, b->length, extend);
}

std::uint64_t edit_copy(const EditBuffer* b, std::uint8_t* out, std::uint64_t size) {
    if (b->no_copy || !edit_has_selection(b)) return 0;
    const std::uint64_t start = edit_sel_start(b);
    const std::uint64_t count = min_u64(size, edit_sel_end(b) - start);
    if (count > 0) std::memmove(out, b->data + start, count);
    return count;
}

std::uint64_t edit_cut(EditBuffer* b, std::uint8_t* out, std::uint64_t size) {
    const std::uint64_t count = edit_copy(b, out, size);
    // A copy refused by no_copy returns 0, so the selection stays in the text. Copying has to come
    // first, as deletion moves the tail over these bytes.
    if (count > 0) edit_delete_selection(b);
    return count;
}

double edit_measure_to(const EditBuffer* b, std::uint64_t p, EditMeasure* closure, void* host) {
    const std::uint64_t q = edit_snap(b, p);
    // An empty prefix or a missing callback measures 0 without a call.
    if (q == 0 || closure == nullptr || closure->fn == nullptr) return 0.0;
    return closure->fn(host, b->data, q, closure);
}
