// The toolkit code editor's instances: lines, editing, undo, clipboard, keys, view
// geometry and pointer placement.
#include "lib/glim/app/editor.h"

#include <cstring>
#include <initializer_list>

#include "lib/base/num.h"
#include "lib/wlib/clipboard.h"
#include "lib/wlib/display.h"
#include "lib/wlib/keys.h"
#include "lib/wlib/widgets/wlib_editor.h"
#include "lib/wlib/widgets/wlib_pool.h"
#include "lib/wlib/wlib_step.h"
#include "lib/wlib/wlib_text.h"
#include "platform/memory.h"

namespace {

using u64 = std::uint64_t;
using i64 = std::int64_t;
using u8 = std::uint8_t;

// Snapshot buffers grow in steps of this size, so a document that gains a few bytes can usually
// reuse its buffer.
constexpr u64 SNAP_STEP = 4096;
constexpr u64 SNAP_SLACK = 16;
constexpr u64 TAB_DEFAULT = 4;
constexpr u64 TAB_MAX = 8;
constexpr u64 MASK32 = 0xFFFFFFFFu;

using Line = WlibEditorLine;
// One saved document: `len` bytes of text with '\n' between lines, and the caret at that time. The
// buffer belongs to the slot, and `cap` is the size it was allocated with, which page_free needs
// back.
struct Snapshot {
    u8* bytes;
    u64 len;
    u64 cap;
    u64 line;
    u64 col;
};
// The numeric state lives in one word array, so editor_get and editor_set can reach it by index.
// Lines at and above w[EW_COUNT] are empty records that own no buffer.
struct View {
    u64 w[EDITOR_WORDS];
    Line lines[EDITOR_LINES];
    Snapshot snaps[EDITOR_SNAPSHOTS];
};
View g_views[EDITOR_VIEWS];
// One transfer buffer shared by all views, allocated by the first copy or paste and kept until
// editor_reset_state.
u8* g_clip = nullptr;

// Line buffers of all views come from this pool, so a line's bytes must go back through
// wlib_pool_free with the line's own capacity.
WlibPool g_pool;

u64 min_u(u64 a, u64 b) {
    return a < b ? a : b;
}
u64 sub_sat(u64 a, u64 b) {
    return a > b ? a - b : 0;
}
// UTF-8 continuation bytes have the form 10xxxxxx. Columns are byte offsets, so this test is what
// keeps the caret from stopping inside a character.
bool continuation(u8 b) {
    return (b & 0xC0) == 0x80;
}

struct Pos {
    u64 line, col;
};
bool before(Pos a, Pos b) {
    return a.line < b.line || (a.line == b.line && a.col < b.col);
}
u64 pack(Pos p) {
    return p.line << 32 | (p.col & MASK32);
}

// One instance; every operation below runs on a live view record.
struct Ed {
    View& v;
    u64 index;

    u64& word(u64 i) { return v.w[i]; }
    u64 count() const { return v.w[EW_COUNT]; }
    // Null for a line at or past the count. The pointer goes into the line table, so after
    // line_insert or line_remove it may refer to a different line.
    Line* line(u64 l) { return l < count() ? &v.lines[l] : nullptr; }
    u64 len(u64 l) {
        const Line* p = line(l);
        return p == nullptr ? 0 : p->len;
    }
    u64 byte(u64 l, u64 off) {
        const Line* p = line(l);
        return (p == nullptr || off >= p->len) ? 0 : p->bytes[off];
    }
    Pos caret() const { return {v.w[EW_LINE], v.w[EW_COL]}; }
    Pos anchor() const { return {v.w[EW_ANCHOR_LINE], v.w[EW_ANCHOR_COL]}; }
    void set_caret(Pos p) {
        v.w[EW_LINE] = p.line;
        v.w[EW_COL] = p.col;
    }
    void set_anchor(Pos p) {
        v.w[EW_ANCHOR_LINE] = p.line;
        v.w[EW_ANCHOR_COL] = p.col;
    }
    bool has_selection() const {
        const Pos a = caret(), b = anchor();
        return a.line != b.line || a.col != b.col;
    }
    // The anchor may lie on either side of the caret; these two put the pair in document order.
    // When both are equal, start and end are the same position.
    Pos sel_start() const { return before(anchor(), caret()) ? anchor() : caret(); }
    Pos sel_end() const { return before(anchor(), caret()) ? caret() : anchor(); }

    // Offset 0 and the line end count as starts whatever the bytes are, so the searches that step
    // to a character start stop at the line's bounds even in malformed text.
    bool char_start(u64 l, u64 off) {
        const Line* p = line(l);
        if (p == nullptr || off == 0 || off >= p->len) return true;
        return !continuation(p->bytes[off]);
    }
    // Steps back over a whole character: in a line that holds one two-byte character, offset 2
    // goes to 0. An offset past the end first comes back to the end.
    u64 prev_char(u64 l, u64 off) {
        if (off == 0) return 0;
        const u64 n = len(l);
        if (off > n) return n;
        u64 q = off - 1;
        while (q > 0 && !char_start(l, q)) --q;
        return q;
    }
    u64 next_char(u64 l, u64 off) {
        const u64 n = len(l);
        if (off >= n) return n;
        u64 q = off + 1;
        while (q < n && !char_start(l, q)) ++q;
        return q;
    }
    // Characters that start in the first `n` bytes. With a two-byte character between 'a' and 'b',
    // the first 3 bytes hold 2 characters. A leading continuation byte still counts as one.
    u64 char_count(u64 l, u64 n) {
        const Line* p = line(l);
        if (p == nullptr) return 0;
        n = min_u(n, p->len);
        u64 k = 0;
        for (u64 i = 0; i < n; ++i)
            if (i == 0 || !continuation(p->bytes[i])) ++k;
        return k;
    }
    // The reverse of char_count: in that same four-byte line, character 2 starts at byte 3. A `k`
    // past the last character gives the line length, which is how vertical moves land at the end
    // of a shorter line.
    u64 char_offset(u64 l, u64 k) {
        const Line* p = line(l);
        if (p == nullptr) return 0;
        u64 seen = 0;
        for (u64 i = 0; i < p->len; ++i) {
            if (i != 0 && continuation(p->bytes[i])) continue;
            if (seen == k) return i;
            ++seen;
        }
        return p->len;
    }
    // Byte offset of the first byte that is not a space or tab. A line of blanks alone answers 0,
    // so Home goes to its start and Enter copies nothing from it.
    u64 indent(u64 l) {
        const Line* p = line(l);
        if (p == nullptr) return 0;
        for (u64 i = 0; i < p->len; ++i)
            if (p->bytes[i] != ' ' && p->bytes[i] != '\t') return i;
        return 0;
    }

    // A position on an existing line and a character start.
    Pos sane(Pos p) {
        if (count() == 0) return {0, 0};
        if (p.line >= count()) p.line = count() - 1;
        const u64 n = len(p.line);
        if (p.col > n) p.col = n;
        while (p.col > 0 && !char_start(p.line, p.col)) --p.col;
        return p;
    }
    // Caret and anchor brought onto the text (a host may have written any words).
    void settle() {
        set_caret(sane(caret()));
        set_anchor(sane(anchor()));
    }
    // An instance that never held text gets its first, empty line.
    void ensure() {
        if (count() == 0) line_insert(0);
        settle();
    }

    // The pool gets the address of the line's buffer pointer and may replace it, so a pointer to
    // the bytes taken before this call must not be used after it.
    bool grow(u64 l, u64 need) {
        Line* p = line(l);
        return p != nullptr && wlib_pool_grow(&g_pool, &p->bytes, p->len, &p->cap, need);
    }
    // Offsets past the end append. `bytes` must not point into this same line, because growing may
    // replace its buffer and the memmove shifts its contents. A false result leaves the text as it
    // was.
    bool bytes_insert(u64 l, u64 off, const u8* bytes, u64 n) {
        Line* p = line(l);
        if (p == nullptr || (n != 0 && bytes == nullptr)) return false;
        if (n == 0) return true;
        off = min_u(off, p->len);
        // The first test keeps `len + n` from wrapping, which would ask for a small buffer and
        // then write past it.
        if (p->len > ~u64{0} - n || !grow(l, p->len + n)) return false;
        p = line(l);
        std::memmove(p->bytes + off + n, p->bytes + off, p->len - off);
        std::memcpy(p->bytes + off, bytes, n);
        p->len += n;
        return true;
    }
    void bytes_delete(u64 l, u64 off, u64 n) {
        Line* p = line(l);
        if (p == nullptr || off >= p->len || n == 0) return;
        n = min_u(n, p->len - off);
        std::memmove(p->bytes + off, p->bytes + off + n, p->len - off - n);
        p->len -= n;
    }
    // Holds the count to at most EDITOR_LINES - 1. editor_set clamps to the same limit, so the two
    // must change together.
    bool line_insert(u64 at) {
        const u64 c = count();
        if (c + 1 >= EDITOR_LINES || at > c) return false;
        std::memmove(&v.lines[at + 1], &v.lines[at], (c - at) * sizeof(Line));
        // After the shift the old record is still in this slot and shares its buffer with the slot
        // above. Clearing it keeps two lines from owning the same bytes.
        v.lines[at] = Line{};
        v.w[EW_COUNT] = c + 1;
        return true;
    }
    void line_remove(u64 at) {
        const u64 c = count();
        if (at >= c) return;
        // The buffer is freed before the shift overwrites its record. The last slot, left as a
        // duplicate by the shift, is then cleared for the same ownership reason as in line_insert.
        wlib_pool_free(&g_pool, v.lines[at].bytes, v.lines[at].cap);
        std::memmove(&v.lines[at], &v.lines[at + 1], (c - at - 1) * sizeof(Line));
        v.lines[c - 1] = Line{};
        v.w[EW_COUNT] = c - 1;
    }
    // Releases the lines from `from` on; the slots above the count stay empty records.
    void free_lines(u64 from) {
        for (u64 i = from; i < count(); ++i) {
            wlib_pool_free(&g_pool, v.lines[i].bytes, v.lines[i].cap);
            v.lines[i] = Line{};
        }
        if (from < count()) v.w[EW_COUNT] = from;
    }

    // A loaded text is a new document: unmodified, with nothing to undo or redo (the earlier
    // document's snapshots would otherwise bring it back). The snapshot buffers stay.
    void load(const char* text, u64 length) {
        fill(text, length);
        v.w[EW_SNAPS] = 0;
        v.w[EW_SNAP_POS] = 0;
        v.w[EW_MODIFIED] = 0;
    }

    // The text replaced, caret, anchor and view at the start; the undo history is left as it
    // is (a restore goes through here).
    void fill(const char* text, u64 length) {
        free_lines(0);
        v.w[EW_CRLF] = 0;
        // A document has at least one line, even for null or empty text.
        line_insert(0);
        u64 cur = 0, start = 0;
        // The loop runs through `i == length` so that the piece after the last newline is stored
        // too. "a\r\nb" gives "a" and "b" and sets EW_CRLF; text that ends in a newline gives a
        // final empty line.
        for (u64 i = 0; text != nullptr && i <= length; ++i) {
            if (i < length && text[i] != '\n') continue;
            u64 n = i - start;
            if (n > 0 && text[start + n - 1] == '\r') {
                --n;
                v.w[EW_CRLF] = 1;
            }
            bytes_insert(cur, len(cur), reinterpret_cast<const u8*>(text + start), n);
            if (i == length) break;
            if (!line_insert(cur + 1)) break;
            ++cur;
            start = i + 1;
        }
        set_caret({0, 0});
        set_anchor({0, 0});
        v.w[EW_TOP] = 0;
        v.w[EW_LEFT] = 0;
        v.w[EW_WANT_COL] = EDITOR_NONE;
    }

    u64 text(char* out, u64 capacity) {
        if (out == nullptr) return 0;
        u64 n = 0;
        for (u64 l = 0; l < count() && n < capacity; ++l) {
            // The loop condition has already left room for this byte. Lines are joined with '\n'
            // and no NUL is added, so the caller has to use the returned length.
            if (l != 0) out[n++] = '\n';
            const Line& p = v.lines[l];
            const u64 take = min_u(p.len, capacity - n);
            if (take != 0) std::memcpy(out + n, p.bytes, take);
            n += take;
        }
        return n;
    }
    // Counts a newline for each line, one more than text() writes: "ab" and "c" give 5 here and 4
    // bytes there. snapshot() relies on this never being too small.
    u64 text_size() {
        u64 n = 0;
        for (u64 l = 0; l < count(); ++l) n += v.lines[l].len + 1;
        return n;
    }

    // Cuts the selection and leaves caret and anchor at its start. Across lines, the tail of the
    // last line is joined to the head of the first: "abc", "x", "def" from (0,1) to (2,2) becomes
    // "af".
    bool delete_selection() {
        if (!has_selection()) return false;
        settle();
        const Pos a = sel_start(), b = sel_end();
        if (a.line == b.line) {
            // Settling can bring two different stored positions to the same place, and then there
            // is nothing to delete.
            if (a.col == b.col) return false;
            bytes_delete(a.line, a.col, b.col - a.col);
        } else {
            const u64 tail = len(b.line) - b.col;
            // The one step that can fail comes before any change. The two line pointers are taken
            // after it because growing may have replaced the buffer.
            if (!grow(a.line, a.col + tail)) return false;
            Line* first = line(a.line);
            const Line* last = line(b.line);
            if (tail != 0) std::memcpy(first->bytes + a.col, last->bytes + b.col, tail);
            first->len = a.col + tail;
            // Each removal shifts the following lines up, so the index stays at a.line + 1 while
            // `k` merely counts the lines to drop.
            for (u64 k = a.line; k < b.line; ++k) line_remove(a.line + 1);
        }
        set_caret(a);
        set_anchor(a);
        return true;
    }

    bool split_line() {
        ensure();
        const Pos c = caret();
        // The new line goes below the caret's line, so c.line still names the upper half. If the
        // tail cannot be copied the new line is taken out again, and the upper line is cut only
        // after the copy succeeded.
        if (!line_insert(c.line + 1)) return false;
        const u64 tail = len(c.line) - c.col;
        if (tail != 0) {
            if (!bytes_insert(c.line + 1, 0, line(c.line)->bytes + c.col, tail)) {
                line_remove(c.line + 1);
                return false;
            }
            line(c.line)->len = c.col;
        }
        set_caret({c.line + 1, 0});
        return true;
    }

    // The text moves up before the lower line is removed, so a failed insert loses nothing. The
    // caret goes to the joint, where the upper line used to end.
    void join_lines(u64 l) {
        const Line* next = line(l + 1);
        if (next == nullptr || line(l) == nullptr) return;
        const u64 old = len(l);
        if (!bytes_insert(l, old, next->bytes, next->len)) return;
        line_remove(l + 1);
        set_caret({l, old});
    }

    // Replaces the selection with the text, split at newlines with a '\r' before them dropped. It
    // takes no snapshot; key() does that beforehand, and a caller that wants the insert undoable
    // pushes one first.
    void insert(const char* t, u64 length) {
        if (v.w[EW_READ_ONLY] != 0) return;
        ensure();
        delete_selection();
        u64 start = 0;
        for (u64 i = 0; t != nullptr && i <= length; ++i) {
            if (i < length && t[i] != '\n') continue;
            u64 n = i - start;
            if (n > 0 && t[start + n - 1] == '\r') --n;
            // Read anew for each piece, because split_line has moved the caret to the start of the
            // next line. The column advances only when the bytes went in.
            const Pos c = caret();
            if (bytes_insert(c.line, c.col, reinterpret_cast<const u8*>(t + start), n))
                v.w[EW_COL] = c.col + n;
            if (i == length) break;
            split_line();
            start = i + 1;
        }
        v.w[EW_MODIFIED] = 1;
        set_anchor(caret());
        follow();
    }

    // The wanted column is kept in characters and is not reduced by short lines: from column 10
    // through a 3-character line the caret stands at 3, then returns to 10 on a longer one.
    void move_lines(bool up, u64 n) {
        if (count() == 0) return;
        const Pos c = caret();
        u64 d = v.w[EW_WANT_COL];
        if (d == EDITOR_NONE) d = char_count(c.line, c.col);
        const u64 last = count() - 1;
        const u64 l =
            up ? sub_sat(c.line, n) : (n > last - min_u(c.line, last) ? last : c.line + n);
        set_caret({l, char_offset(l, d)});
        v.w[EW_WANT_COL] = d;
    }

    // Skips the gap before the caret, then the word, and stops at the word's first character. At
    // column 0 it goes to the end of the previous line and no further.
    void word_left() {
        Pos c = caret();
        if (c.col == 0) {
            if (c.line > 0) set_caret({c.line - 1, len(c.line - 1)});
            return;
        }
        const auto prev_word = [&](u64 col) {
            return wlib_editor_is_word(byte(c.line, prev_char(c.line, col)));
        };
        while (c.col > 0 && !prev_word(c.col)) c.col = prev_char(c.line, c.col);
        while (c.col > 0 && prev_word(c.col)) c.col = prev_char(c.line, c.col);
        set_caret(c);
    }

    // Skips the rest of the word and then the gap, so it lands on the next word's start or at the
    // line end. From the line end it goes to the start of the next line.
    void word_right() {
        Pos c = caret();
        const u64 n = len(c.line);
        if (c.col >= n) {
            if (c.line + 1 < count()) set_caret({c.line + 1, 0});
            return;
        }
        while (c.col < n && wlib_editor_is_word(byte(c.line, c.col)))
            c.col = next_char(c.line, c.col);
        while (c.col < n && !wlib_editor_is_word(byte(c.line, c.col)))
            c.col = next_char(c.line, c.col);
        set_caret(c);
    }

    // Saves the text and caret in the slot at EW_SNAP_POS and makes it the newest one, which
    // discards the snapshots kept for redo above it. The position is clamped because a host can
    // write that word.
    bool snapshot() {
        const u64 need = text_size() + SNAP_SLACK;
        u64 p = min_u(v.w[EW_SNAP_POS], EDITOR_SNAPSHOTS);
        const bool full = p == EDITOR_SNAPSHOTS;
        // The buffer the new snapshot goes into: the dropped oldest one's when the list is
        // full. A new buffer is had before anything changes, so a failure changes nothing.
        Snapshot& target = full ? v.snaps[0] : v.snaps[p];
        u8* fresh = nullptr;
        u64 fresh_cap = 0;
        if (target.cap < need) {
            // Guards the rounding below against wrapping. A need of 5000 bytes is rounded to 8192.
            if (need > ~u64{0} - SNAP_STEP) return false;
            fresh_cap = (need + SNAP_STEP - 1) / SNAP_STEP * SNAP_STEP;
            fresh = static_cast<u8*>(plat::page_alloc(fresh_cap));
            if (fresh == nullptr) return false;
        }
        // The oldest record goes to the end together with its buffer, which is then reused. This
        // keeps the buffer owned by one slot and makes `s` below the same record that `target` was
        // measured on.
        if (full) {
            const Snapshot dropped = v.snaps[0];
            std::memmove(&v.snaps[0], &v.snaps[1], (EDITOR_SNAPSHOTS - 1) * sizeof(Snapshot));
            v.snaps[EDITOR_SNAPSHOTS - 1] = dropped;
            p = EDITOR_SNAPSHOTS - 1;
        }
        Snapshot& s = v.snaps[p];
        if (fresh != nullptr) {
            if (s.bytes != nullptr) plat::page_free(s.bytes, s.cap);
            s.bytes = fresh;
            s.cap = fresh_cap;
        }
        s.len = text(reinterpret_cast<char*>(s.bytes), s.cap);
        s.line = v.w[EW_LINE];
        s.col = v.w[EW_COL];
        v.w[EW_SNAPS] = p + 1;
        v.w[EW_SNAP_POS] = p + 1;
        return true;
    }

    // Puts a snapshot's text and caret back without touching EW_SNAP_POS; undo and redo set that
    // themselves afterwards. A slot without a buffer restores an empty document.
    void restore(u64 slot) {
        if (slot >= EDITOR_SNAPSHOTS) return;
        const Snapshot s = v.snaps[slot];
        fill(reinterpret_cast<const char*>(s.bytes), s.bytes == nullptr ? 0 : s.len);
        set_caret(sane({s.line, s.col}));
        set_anchor(caret());
        follow();
    }

    void undo() {
        const u64 pos = v.w[EW_SNAP_POS];
        if (pos == 0) return;
        u64 k = pos - 1;
        if (pos >= v.w[EW_SNAPS]) {
            // The current state is saved first so that redo can come back to it; without
            // room for it the undo would lose it, so nothing happens.
            if (!snapshot()) return;
            // Computed from the position after the save, since a full list has dropped its oldest
            // entry and moved the others down. With two snapshots at position 2, the present text
            // goes into slot 2, and slot 1 is restored.
            k = v.w[EW_SNAP_POS] - 2;
        }
        restore(k);
        v.w[EW_SNAP_POS] = k;
        v.w[EW_MODIFIED] = 1;
    }

    // EW_SNAP_POS names the restored slot after an undo, so the later state is one above it. After
    // a fresh edit the position equals the count and there is nothing to redo.
    void redo() {
        const u64 k = v.w[EW_SNAP_POS] + 1;
        if (k >= v.w[EW_SNAPS]) return;
        restore(k);
        v.w[EW_SNAP_POS] = k;
        v.w[EW_MODIFIED] = 1;
    }

    // Typing takes a snapshot unless it continues a word: a word byte typed while the
    // newest snapshot is the current step joins it. After an undo such a join would let
    // the next redo or undo throw the typed text away, so a snapshot is taken then too.
    void typing_snapshot(u64 b) {
        const u64 snaps = v.w[EW_SNAPS];
        if (!wlib_editor_is_word(b) || snaps == 0 || v.w[EW_SNAP_POS] < snaps) snapshot();
    }

    // The selected text into out (at most cap bytes); its whole size in *total.
    u64 selection_out(u8* out, u64 cap, u64* total) {
        const Pos a = sel_start(), b = sel_end();
        return wlib_editor_range_out(v.lines, count(), a.line, a.col, b.line, b.col, out, cap,
                                     total);
    }

    // Copies the selection; true when all of it reached the clipboard.
    bool copy() {
        settle();
        if (!has_selection()) return false;
        if (g_clip == nullptr) g_clip = static_cast<u8*>(plat::page_alloc(EDITOR_CLIP));
        if (g_clip == nullptr) return false;
        u64 total = 0;
        const u64 n = selection_out(g_clip, EDITOR_CLIP, &total);
        const u64 stored = clipboard_copy(g_clip, n);
        // The first test fails when the selection was larger than the buffer, the second when the
        // clipboard took less than it was given. Cut relies on this answer before it deletes.
        return n == total && stored == n;
    }

    void paste() {
        if (g_clip == nullptr) g_clip = static_cast<u8*>(plat::page_alloc(EDITOR_CLIP));
        if (g_clip == nullptr) return;
        const u64 n = clipboard_paste(g_clip, EDITOR_CLIP - 1);
        // The returned count is clamped to the size asked for, so insert does not read past the
        // bytes the buffer can hold.
        if (n != 0) insert(reinterpret_cast<const char*>(g_clip), min_u(n, EDITOR_CLIP - 1));
    }

    // Before editor_fit_view has run the stored size is 0; taking it as 1 keeps the scroll
    // arithmetic in follow() valid.
    u64 rows() const { return v.w[EW_ROWS] == 0 ? 1 : v.w[EW_ROWS]; }
    u64 cols() const { return v.w[EW_COLS] == 0 ? 1 : v.w[EW_COLS]; }

    void follow() {
        const u64 r = rows(), c = cols(), n = count();
        const Pos p = caret();
        u64 top = v.w[EW_TOP];
        if (p.line < top)
            top = p.line;
        else if (p.line >= top + r)
            top = p.line + 1 - r;
        // Pulls the view back when lines were removed, so it does not show empty rows past the end
        // while there is text above to fill them.
        if (top + r > n) top = n <= r ? 0 : min_u(top, n - r);
        v.w[EW_TOP] = top;
        const u64 k = char_count(p.line, p.col);
        u64 left = v.w[EW_LEFT];
        if (k < left)
            left = k;
        else if (k >= left + c)
            left = k + 1 - c;
        v.w[EW_LEFT] = left;
    }

    Pos end() {
        const u64 last = sub_sat(count(), 1);
        return {last, len(last)};
    }

    // A selection is deleted instead of a character. Otherwise one whole character goes, or at
    // column 0 the line joins the one above; at the very start nothing happens.
    void key_backspace() {
        if (delete_selection()) return;
        const Pos c = caret();
        if (c.col > 0) {
            const u64 p = prev_char(c.line, c.col);
            bytes_delete(c.line, p, c.col - p);
            set_caret({c.line, p});
        } else if (c.line > 0) {
            join_lines(c.line - 1);
        }
    }

    void key_delete() {
        if (delete_selection()) return;
        const Pos c = caret();
        if (c.col < len(c.line))
            bytes_delete(c.line, c.col, next_char(c.line, c.col) - c.col);
        else if (c.line + 1 < count())
            join_lines(c.line);
    }

    void key_enter() {
        delete_selection();
        if (!split_line()) return;
        const u64 l = caret().line;
        const u64 ind = indent(l - 1);
        // The upper line's leading blanks are copied in front of the moved text. They are measured
        // after the split, so a caret inside the indentation leaves a blank upper line and copies
        // nothing.
        if (ind != 0 && bytes_insert(l, 0, line(l - 1)->bytes, ind)) v.w[EW_COL] = ind;
    }

    void key_left(bool ctrl, bool shift) {
        if (ctrl) {
            word_left();
            return;
        }
        // Without Shift, the arrow just collapses the selection to its start and the caret moves
        // no further. key_right does the same towards the end.
        if (has_selection() && !shift) {
            set_caret(sel_start());
            return;
        }
        const Pos c = caret();
        if (c.col > 0)
            set_caret({c.line, prev_char(c.line, c.col)});
        else if (c.line > 0)
            set_caret({c.line - 1, len(c.line - 1)});
    }

    void key_right(bool ctrl, bool shift) {
        if (ctrl) {
            word_right();
            return;
        }
        if (has_selection() && !shift) {
            set_caret(sel_end());
            return;
        }
        const Pos c = caret();
        if (c.col < len(c.line))
            set_caret({c.line, next_char(c.line, c.col)});
        else if (c.line + 1 < count())
            set_caret({c.line + 1, 0});
    }

    // Shared end of the editing keys: positions are brought back onto the text, the selection is
    // dropped and the view follows the caret.
    void edit_tail() {
        settle();
        set_anchor(caret());
        v.w[EW_MODIFIED] = 1;
        follow();
    }

    // Shared end of the moving keys. With Shift the anchor stays where it was, so the move extends
    // the selection.
    void move_tail(bool shift) {
        set_caret(sane(caret()));
        if (!shift) set_anchor(caret());
        follow();
    }

    void key(u64 k) {
        // Vertical moves share the remembered column; other keys forget it, so the next vertical
        // move starts from where the caret then is.
        if (k != KEY_UP && k != KEY_DOWN && k != KEY_PAGE_UP && k != KEY_PAGE_DOWN)
            v.w[EW_WANT_COL] = EDITOR_NONE;
        ensure();
        const bool ro = v.w[EW_READ_ONLY] != 0;
        const bool ctrl = wlib_ctrl_held(), shift = wlib_shift_held();
        switch (k) {
            case 1:
                // Selects the whole text. It returns instead of breaking because move_tail would
                // put the anchor on the caret and undo the selection.
                set_anchor({0, 0});
                set_caret(end());
                return;
            case 3:
                copy();
                return;
            case 24: {
                // The copy comes before the read-only test, so this key still fills the clipboard
                // in a read-only view.
                const bool whole = copy();
                if (ro) return;
                snapshot();
                // The text leaves the document only when all of it is on the clipboard.
                if (whole) delete_selection();
                edit_tail();
                return;
            }
            case 22:
                if (ro) return;
                snapshot();
                paste();
                edit_tail();
                return;
            case 26:
                undo();
                return;
            case 25:
                redo();
                return;
            case 8:
            case 127:
                if (ro) return;
                snapshot();
                key_backspace();
                edit_tail();
                return;
            case KEY_DELETE:
            case KEY_SHIFT_DELETE:
                if (ro) return;
                snapshot();
                key_delete();
                edit_tail();
                return;
            case KEY_TAB: {
                if (ro) return;
                snapshot();
                const char spaces[TAB_MAX] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
                const u64 t = v.w[EW_TAB];
                // A tab width outside 1 to 8 falls back to 4, which also keeps the length within
                // the array of spaces.
                insert(spaces, t >= 1 && t <= TAB_MAX ? t : TAB_DEFAULT);
                edit_tail();
                return;
            }
            case KEY_ENTER:
                if (ro) return;
                snapshot();
                key_enter();
                edit_tail();
                return;
            case KEY_UP:
                if (ctrl) {
                    // Scrolls the view and leaves the caret alone. Ending in move_tail would call
                    // follow() and pull the view straight back to the caret.
                    if (v.w[EW_TOP] > 0) --v.w[EW_TOP];
                    return;
                }
                move_lines(true, 1);
                break;
            case KEY_DOWN:
                if (ctrl) {
                    if (v.w[EW_TOP] + rows() < count()) ++v.w[EW_TOP];
                    return;
                }
                move_lines(false, 1);
                break;
            case KEY_PAGE_UP:
                move_lines(true, rows());
                break;
            case KEY_PAGE_DOWN:
                move_lines(false, rows());
                break;
            case KEY_LEFT:
                key_left(ctrl, shift);
                break;
            case KEY_RIGHT:
                key_right(ctrl, shift);
                break;
            case KEY_HOME: {
                if (ctrl) {
                    set_caret({0, 0});
                    break;
                }
                const Pos c = caret();
                const u64 ind = indent(c.line);
                // The first press goes to the first character after the indentation, and a second
                // one from there to column 0.
                set_caret({c.line, c.col == ind ? 0 : ind});
                break;
            }
            case KEY_END:
                set_caret(ctrl ? end() : Pos{caret().line, len(caret().line)});
                break;
            default: {
                if (k < 32 || k > 255 || k == 127 || ro) return;
                typing_snapshot(k);
                const char b = static_cast<char>(k);
                insert(&b, 1);
                edit_tail();
                return;
            }
        }
        move_tail(shift);
    }

    // Moves the caret to the character under the pointer and leaves extending or dropping the
    // selection to editor_click and editor_drag.
    void hit(i64 x, i64 y, i64 px, i64 py) {
        ensure();
        const i64 lh = static_cast<i64>(editor_line_px());
        const i64 cw = static_cast<i64>(editor_cell_px());
        const u64 row = (py > y + 2 && lh > 0) ? static_cast<u64>((py - y - 2) / lh) : 0;
        u64 l = v.w[EW_TOP] + row;
        // The first test catches a wrapped sum, since a host may have stored a huge EW_TOP. A
        // point below the text selects the last line.
        if (l < row || l >= count()) l = count() - 1;
        const i64 tx = x + static_cast<i64>(editor_gutter_px(index)) + 2;
        u64 ch = v.w[EW_LEFT];
        // Half a cell is added so that the caret goes to the nearer edge of a character: with
        // 8-pixel cells, 5 pixels in gives (5 + 4) / 8 = 1 and 3 pixels gives 0.
        if (px > tx && cw > 0) ch += static_cast<u64>((px + cw / 2 - tx) / cw);
        set_caret({l, char_offset(l, ch)});
        v.w[EW_WANT_COL] = EDITOR_NONE;
        follow();
    }
};

// Does not check `view`; the callers test it against EDITOR_VIEWS first.
Ed ed(u64 view) {
    return Ed{g_views[view], view};
}

}  // namespace

u64 editor_get(u64 view, u64 word) {
    if (view >= EDITOR_VIEWS || word >= EDITOR_WORDS) return 0;
    return g_views[view].w[word];
}

void editor_set(u64 view, u64 word, u64 value) {
    if (view >= EDITOR_VIEWS || word >= EDITOR_WORDS) return;
    if (word == EW_COUNT) {
        // Slots past the count are empty records: a count lowered by the host releases
        // the lines it drops, a raised one adds empty lines within the line table.
        Ed e = ed(view);
        if (value >= EDITOR_LINES) value = EDITOR_LINES - 1;
        // Must run while the old count is still stored, since it tells which lines have buffers to
        // release. Other words are stored as given, and the caret and anchor are brought onto the
        // text by settle() later.
        e.free_lines(value);
    }
    g_views[view].w[word] = value;
}

u64 editor_line(u64 view, u64 line, u64 field) {
    if (view >= EDITOR_VIEWS) return 0;
    const Line* l = ed(view).line(line);
    if (l == nullptr) return 0;
    switch (field) {
        case 0:
            return reinterpret_cast<std::uintptr_t>(l->bytes);
        case 1:
            return l->len;
        case 2:
            return l->cap;
        default:
            return 0;
    }
}

// The bytes are not NUL-terminated, so they go with editor_line_len. An edit of the line may
// replace the buffer and leave the pointer stale.
const char* editor_line_text(u64 view, u64 line) {
    if (view >= EDITOR_VIEWS) return nullptr;
    const Line* l = ed(view).line(line);
    return l == nullptr ? nullptr : reinterpret_cast<const char*>(l->bytes);
}

u64 editor_line_len(u64 view, u64 line) {
    return view >= EDITOR_VIEWS ? 0 : ed(view).len(line);
}

bool editor_grow_line(u64 view, u64 line, u64 need) {
    return view < EDITOR_VIEWS && ed(view).grow(line, need);
}

void editor_load(u64 view, const char* text, u64 length) {
    if (view < EDITOR_VIEWS) ed(view).load(text, length);
}

u64 editor_text(u64 view, char* buffer, u64 capacity) {
    return view >= EDITOR_VIEWS ? 0 : ed(view).text(buffer, capacity);
}

u64 editor_text_size(u64 view) {
    return view >= EDITOR_VIEWS ? 0 : ed(view).text_size();
}

void editor_insert(u64 view, const char* text, u64 length) {
    if (view < EDITOR_VIEWS) ed(view).insert(text, length);
}

bool editor_delete_selection(u64 view) {
    return view < EDITOR_VIEWS && ed(view).delete_selection();
}

bool editor_has_selection(u64 view) {
    return view < EDITOR_VIEWS && ed(view).has_selection();
}

u64 editor_sel_start(u64 view) {
    return view >= EDITOR_VIEWS ? 0 : pack(ed(view).sel_start());
}

u64 editor_sel_end(u64 view) {
    return view >= EDITOR_VIEWS ? 0 : pack(ed(view).sel_end());
}

u64 editor_char_count(u64 view, u64 line, u64 n) {
    return view >= EDITOR_VIEWS ? 0 : ed(view).char_count(line, n);
}

u64 editor_char_offset(u64 view, u64 line, u64 k) {
    return view >= EDITOR_VIEWS ? 0 : ed(view).char_offset(line, k);
}

bool editor_undo_push(u64 view) {
    return view < EDITOR_VIEWS && ed(view).snapshot();
}

void editor_undo_restore(u64 view, u64 slot) {
    if (view < EDITOR_VIEWS) ed(view).restore(slot);
}

void editor_copy(u64 view) {
    if (view < EDITOR_VIEWS) ed(view).copy();
}

void editor_paste(u64 view) {
    if (view < EDITOR_VIEWS) ed(view).paste();
}

void editor_key(u64 view, u64 key) {
    editor_handle_key(view, key);
}

void editor_handle_key(u64 view, u64 key) {
    if (view < EDITOR_VIEWS) ed(view).key(key);
}

u64 editor_scale() {
    const u64 k = display_scale();
    return k == 0 ? 1 : k;
}

u64 editor_line_px() {
    return wlib_line_height(display_mono_px()) + 2 * editor_scale();
}

// A font that reports no digit width counts as 8 pixels, which keeps the divisions by the cell
// width valid.
u64 editor_cell_px() {
    const u64 c = wlib_digit_width(display_mono_px());
    return c == 0 ? 8 : c;
}

u64 editor_gutter_px(u64 view) {
    if (view >= EDITOR_VIEWS || g_views[view].w[EW_SYNTAX] == EDITOR_NO_GUTTER) return 0;
    const u64 count = g_views[view].w[EW_COUNT];
    u64 digits = 3;
    // Three digits cover up to 999 lines, and each limit reached adds one, up to seven. 12000
    // lines need 5 digits, which with 8-pixel cells and scale 1 gives 5 * 8 + 10 = 50 pixels.
    for (const u64 t : {u64{1000}, u64{10000}, u64{100000}, u64{1000000}})
        if (count >= t) ++digits;
    return digits * editor_cell_px() + 10 * editor_scale();
}

u64 editor_bar_width() {
    return 12 * editor_scale();
}

u64 editor_rows(u64 view) {
    return view >= EDITOR_VIEWS ? 1 : ed(view).rows();
}

u64 editor_cols(u64 view) {
    return view >= EDITOR_VIEWS ? 1 : ed(view).cols();
}

// Turns a pixel size into whole rows and columns, at least one of each: a height of 100 with
// 20-pixel lines gives 96 / 20 = 4 rows. The gutter widens with the line count, so the columns
// depend on the text as well.
void editor_fit_view(u64 view, i64 w, i64 h) {
    if (view >= EDITOR_VIEWS) return;
    u64* words = g_views[view].w;
    const i64 lh = static_cast<i64>(editor_line_px());
    i64 rows = (h > 4 && lh > 0) ? (h - 4) / lh : 0;
    words[EW_ROWS] = rows > 0 ? static_cast<u64>(rows) : 1;
    const i64 used = static_cast<i64>(editor_gutter_px(view) + editor_bar_width() + 4);
    const i64 cw = static_cast<i64>(editor_cell_px());
    i64 cols = (used < w && cw > 0) ? (w - used) / cw : 0;
    words[EW_COLS] = cols > 0 ? static_cast<u64>(cols) : 1;
}

void editor_follow(u64 view) {
    if (view < EDITOR_VIEWS) ed(view).follow();
}

void editor_hit(u64 view, i64 x, i64 y, i64 px, i64 py) {
    if (view < EDITOR_VIEWS) ed(view).hit(x, y, px, py);
}

void editor_click(u64 view, i64 x, i64 y, i64 px, i64 py, bool extend) {
    if (view >= EDITOR_VIEWS) return;
    Ed e = ed(view);
    e.hit(x, y, px, py);
    // hit() has moved the caret; bringing the anchor to it drops the old selection. With `extend`
    // the anchor stays, and the selection runs to the clicked place.
    if (!extend) e.set_anchor(e.caret());
    e.settle();
}

void editor_drag(u64 view, i64 x, i64 y, i64 px, i64 py) {
    if (view >= EDITOR_VIEWS) return;
    Ed e = ed(view);
    // The anchor is held across hit() and put back, so the selection keeps its starting point
    // while the caret follows the pointer.
    const Pos a = e.anchor();
    e.hit(x, y, px, py);
    e.set_anchor(a);
    e.settle();
}

bool editor_scrollbar_click(u64 view, i64 x, i64 y, i64 w, i64 h, i64 px, i64 py) {
    if (view >= EDITOR_VIEWS) return false;
    Ed e = ed(view);
    const u64 rows = e.rows(), count = e.count();
    const i64 bar = static_cast<i64>(editor_bar_width());
    // There is no bar to click while all lines fit. Otherwise it takes the right edge of the view,
    // with one extra pixel on its left; a false answer lets the caller treat the click as text.
    if (count <= rows || px + bar + 1 < x + w || px >= x + w) return false;
    // A view too short for a track takes no scrollbar clicks.
    const i64 t = h - 2 - bar;
    if (t <= 0) return false;
    const u64 d = py > y + 1 ? static_cast<u64>(py - y - 1) : 0;
    const u64 span = count - rows;
    // Starts at the last possible top, which stands for clicks below the track and for a product
    // that does not fit. With a 100-pixel track, 60 lines and 10 rows, a click 40 pixels down
    // gives 40 * 50 / 100 = 20.
    u64 top = span, product = 0;
    if (d < static_cast<u64>(t) && num_mul_size(d, span, &product))
        top = min_u(product / static_cast<u64>(t), span);
    e.word(EW_TOP) = top;
    return true;
}

void editor_reset_state() {
    for (u64 i = 0; i < EDITOR_VIEWS; ++i) {
        View& v = g_views[i];
        Ed e{v, i};
        // Lines are released while the count word is still intact, and the words are zeroed after
        // that. The pool itself goes last, once no view holds a buffer from it.
        e.free_lines(0);
        for (Snapshot& s : v.snaps) {
            if (s.bytes != nullptr) plat::page_free(s.bytes, s.cap);
            s = Snapshot{};
        }
        for (u64& w : v.w) w = 0;
    }
    wlib_pool_release(&g_pool);
    if (g_clip != nullptr) plat::page_free(g_clip, EDITOR_CLIP);
    g_clip = nullptr;
}
