// The text editor's documents, editing, undo, clipboard, keys and view geometry.
#include "lib/wlib/widgets/wlib_editor.h"

#include <cstring>
#include <initializer_list>

#include "lib/wlib/clipboard.h"
#include "lib/wlib/display.h"
#include "lib/wlib/keys.h"
#include "lib/wlib/widgets/wlib_pool.h"
#include "lib/wlib/wlib.h"
#include "lib/wlib/wlib_step.h"
#include "lib/wlib/wlib_text.h"
#include "lib/wlib/wlib_widget.h"
#include "lib/wlib/wlib_win.h"
#include "platform/memory.h"

namespace {

using u64 = std::uint64_t;
using u8 = std::uint8_t;

// Holds a fixed set of text documents and edits them. Each has words for caret, anchor, view and
// undo position, a table of lines whose bytes come from one shared pool, and a list of whole-text
// snapshots. wlib_editor_key settles caret and anchor on the text, takes a snapshot before an
// edit, changes lines through the insert, delete, split and join functions, then scrolls the view
// and damages the widget. Columns are byte offsets kept at UTF-8 character starts, while
// horizontal scrolling and the wanted column count characters.
constexpr u64 SNAP_STEP = 4096;
// Keeps the needed size above 0 for a document without lines, so its snapshot still gets a buffer.
constexpr u64 SNAP_SLACK = 16;
constexpr u64 TAB_DEFAULT = 4;

// A document's words, its bound widget, its line table and its undo slots.
struct Doc : WlibEditorDoc {
    u64 bound;
    WlibEditorLine lines[WLIB_EDITOR_LINES];
    WlibEditorSnapshot snaps[WLIB_EDITOR_SNAPSHOTS];
};
Doc g_docs[WLIB_EDITOR_DOCS];

WlibPool g_pool;
// One transfer buffer that copy and paste of the documents share, allocated at first need and then
// kept.
u8* g_clip = nullptr;

Doc* doc_of(u64 doc) {
    return doc < WLIB_EDITOR_DOCS ? &g_docs[doc] : nullptr;
}
// The pointer names a slot in the table, not a line: after wlib_editor_line_insert or
// wlib_editor_line_remove it may show another line, so it has to be fetched again.
WlibEditorLine* line_of(u64 doc, u64 line) {
    Doc* d = doc_of(doc);
    return (d == nullptr || line >= d->w[ED_COUNT]) ? nullptr : &d->lines[line];
}
u64 len_of(u64 doc, u64 line) {
    const WlibEditorLine* l = line_of(doc, line);
    return l == nullptr ? 0 : l->len;
}
u64 byte_at(u64 doc, u64 line, u64 off) {
    const WlibEditorLine* l = line_of(doc, line);
    return (l == nullptr || off >= l->len) ? 0 : l->bytes[off];
}
u64 get(u64 doc, u64 word) {
    return g_docs[doc].w[word];
}
void put(u64 doc, u64 word, u64 v) {
    g_docs[doc].w[word] = v;
}

// col is a byte offset in the line, not a character count.
struct Pos {
    u64 line, col;
};
bool before(Pos a, Pos b) {
    return a.line < b.line || (a.line == b.line && a.col < b.col);
}
Pos caret(u64 doc) {
    return {get(doc, ED_LINE), get(doc, ED_COL)};
}
Pos anchor(u64 doc) {
    return {get(doc, ED_ANCHOR_LINE), get(doc, ED_ANCHOR_COL)};
}
void set_caret(u64 doc, Pos p) {
    put(doc, ED_LINE, p.line);
    put(doc, ED_COL, p.col);
}
void set_anchor(u64 doc, Pos p) {
    put(doc, ED_ANCHOR_LINE, p.line);
    put(doc, ED_ANCHOR_COL, p.col);
}
u64 pack(Pos p) {
    return p.line << 32 | (p.col & 0xFFFFFFFFu);
}

// A position on an existing line and a character start.
Pos sane(u64 doc, Pos p) {
    const u64 count = get(doc, ED_COUNT);
    if (count == 0) return {0, 0};
    // Goes from line to column to character start, since each limit depends on the one before.
    if (p.line >= count) p.line = count - 1;
    const u64 n = len_of(doc, p.line);
    if (p.col > n) p.col = n;
    while (p.col > 0 && !wlib_editor_is_char_start(doc, p.line, p.col)) --p.col;
    return p;
}
// Caret and anchor brought onto the text (a host may have set any words).
void settle(u64 doc) {
    set_caret(doc, sane(doc, caret(doc)));
    set_anchor(doc, sane(doc, anchor(doc)));
}
// A document that never held text gets its first, empty line.
void ensure(u64 doc) {
    if (get(doc, ED_COUNT) == 0) wlib_editor_line_insert(doc, 0);
    settle(doc);
}

void free_lines(u64 doc) {
    Doc& d = g_docs[doc];
    for (u64 i = 0; i < d.w[ED_COUNT]; ++i) {
        // The pool gets the capacity back along with the pointer. The blank record written next
        // keeps the freed bytes from being reached through this slot.
        wlib_pool_free(&g_pool, d.lines[i].bytes, d.lines[i].cap);
        d.lines[i] = WlibEditorLine{};
    }
    d.w[ED_COUNT] = 0;
}

u64 tab_width(u64 doc) {
    const u64 t = get(doc, ED_TAB);
    return (t >= 1 && t <= 8) ? t : TAB_DEFAULT;
}

u8* clip_buffer() {
    if (g_clip == nullptr) g_clip = static_cast<u8*>(plat::page_alloc(WLIB_EDITOR_CLIP));
    return g_clip;
}

// The selected text into the clipboard buffer: bytes written, and the selection's full
// size in *total (lines joined by line feeds).
u64 selection_out(u64 doc, u8* out, u64 cap, u64* total) {
    Pos a = caret(doc), b = anchor(doc);
    if (before(b, a)) {
        const Pos t = a;
        a = b;
        b = t;
    }
    return wlib_editor_range_out(g_docs[doc].lines, get(doc, ED_COUNT), a.line, a.col, b.line,
                                 b.col, out, cap, total);
}

// Copies the selection; true when all of it reached the clipboard.
bool copy_all(u64 doc) {
    // wlib_editor_range_out reads up to the columns it is given, so both ends are brought onto the
    // text first.
    settle(doc);
    if (!wlib_editor_has_selection(doc)) return false;
    u8* buf = clip_buffer();
    if (buf == nullptr) return false;
    u64 total = 0;
    const u64 n = selection_out(doc, buf, WLIB_EDITOR_CLIP, &total);
    const u64 stored = clipboard_copy(buf, n);
    // False when the selection is larger than the buffer or the clipboard took less than it was
    // given. Cutting relies on this to keep text that was not fully copied.
    return n == total && stored == n;
}

// ED_SNAP_POS equal to ED_SNAPS means the current text is in no slot yet. With both at 3, undo
// stores the text in slot 3, which makes both 4, restores slot 2 and sets the position to 2; redo
// then restores slot 3. From a position below ED_SNAPS, undo steps one slot down without saving.
bool undo(u64 doc) {
    const u64 pos = get(doc, ED_SNAP_POS);
    if (pos == 0) return false;
    u64 k = pos - 1;
    if (pos == get(doc, ED_SNAPS)) {
        // The current state is saved first so redo can come back to it; without room for
        // it the undo would lose it, so nothing happens.
        if (!wlib_editor_snapshot(doc)) return false;
        // Read again because a full list drops its oldest entry in the snapshot, which moves the
        // others down one slot while the position stays the same.
        k = get(doc, ED_SNAP_POS) - 2;
    }
    wlib_editor_undo_restore(doc, k);
    put(doc, ED_SNAP_POS, k);
    put(doc, ED_MODIFIED, 1);
    return true;
}

bool redo(u64 doc) {
    const u64 k = get(doc, ED_SNAP_POS) + 1;
    if (k >= get(doc, ED_SNAPS)) return false;
    wlib_editor_undo_restore(doc, k);
    put(doc, ED_SNAP_POS, k);
    put(doc, ED_MODIFIED, 1);
    return true;
}

void move_tail(u64 widget, u64 doc) {
    wlib_editor_clamp(doc);
    // With shift held the anchor stays behind and the selection grows from it. The caret is
    // clamped first, so a collapsed anchor takes a valid position.
    if (!wlib_shift_held()) set_anchor(doc, caret(doc));
    wlib_editor_follow(doc);
    wlib_damage_widget(widget);
}

void edit_tail(u64 widget, u64 doc) {
    settle(doc);
    set_anchor(doc, caret(doc));
    put(doc, ED_MODIFIED, 1);
    wlib_editor_follow(doc);
    wlib_damage_widget(widget);
}

// Typing takes a snapshot unless it continues a word: a word byte typed while the newest
// snapshot is the current step joins it. After an undo the redo states would be lost
// silently by such a join, so a snapshot is taken then too.
void typing_snapshot(u64 doc, u64 byte) {
    const u64 snaps = get(doc, ED_SNAPS);
    // Typing "ab cd" into a fresh document takes a snapshot at 'a', as there is none yet, and at
    // the space; 'b', 'c' and 'd' join. The first undo then gives back "ab", the second the empty
    // text.
    if (!wlib_editor_is_word(byte) || snaps == 0 || get(doc, ED_SNAP_POS) < snaps)
        wlib_editor_snapshot(doc);
}

void key_backspace(u64 doc) {
    if (wlib_editor_delete_selection(doc)) return;
    const Pos c = caret(doc);
    if (c.col > 0) {
        // Deletes the whole character before the caret: in "aé" with the caret at 3, p is 1 and
        // two bytes go.
        const u64 p = wlib_editor_prev_char(doc, c.line, c.col);
        wlib_editor_bytes_delete(doc, c.line, p, c.col - p);
        set_caret(doc, {c.line, p});
    } else if (c.line > 0) {
        wlib_editor_join_lines(doc, c.line - 1);
    }
}

void key_delete(u64 doc) {
    if (wlib_editor_delete_selection(doc)) return;
    const Pos c = caret(doc);
    const u64 n = len_of(doc, c.line);
    if (c.col < n) {
        wlib_editor_bytes_delete(doc, c.line, c.col,
                                 wlib_editor_next_char(doc, c.line, c.col) - c.col);
    } else if (c.line + 1 < get(doc, ED_COUNT)) {
        wlib_editor_join_lines(doc, c.line);
    }
}

void key_enter(u64 doc) {
    wlib_editor_delete_selection(doc);
    if (!wlib_editor_split_line(doc)) return;
    const u64 line = get(doc, ED_LINE);
    // The indent is measured after the split, on the part left above. After "    x" the new line
    // gets four blanks; a part made up of blanks alone counts as indent 0, so nothing is copied.
    const u64 ind = wlib_editor_indent(doc, line - 1);
    const WlibEditorLine* above = line_of(doc, line - 1);
    if (ind != 0 &&
        wlib_editor_bytes_insert(doc, line, 0, reinterpret_cast<const char*>(above->bytes), ind))
        put(doc, ED_COL, ind);
}

void key_left(u64 doc, bool ctrl, bool shift) {
    if (ctrl) {
        wlib_editor_word_left(doc);
        return;
    }
    if (wlib_editor_has_selection(doc) && !shift) {
        // A plain arrow drops the selection at its near end instead of moving one character;
        // move_tail then brings the anchor along.
        const u64 s = wlib_editor_sel_start(doc);
        set_caret(doc, {s >> 32, s & 0xFFFFFFFFu});
        return;
    }
    const Pos c = caret(doc);
    if (c.col > 0) {
        set_caret(doc, {c.line, wlib_editor_prev_char(doc, c.line, c.col)});
    } else if (c.line > 0) {
        set_caret(doc, {c.line - 1, len_of(doc, c.line - 1)});
    }
}

void key_right(u64 doc, bool ctrl, bool shift) {
    if (ctrl) {
        wlib_editor_word_right(doc);
        return;
    }
    if (wlib_editor_has_selection(doc) && !shift) {
        const u64 e = wlib_editor_sel_end(doc);
        set_caret(doc, {e >> 32, e & 0xFFFFFFFFu});
        return;
    }
    const Pos c = caret(doc);
    if (c.col < len_of(doc, c.line)) {
        set_caret(doc, {c.line, wlib_editor_next_char(doc, c.line, c.col)});
    } else if (c.line + 1 < get(doc, ED_COUNT)) {
        set_caret(doc, {c.line + 1, 0});
    }
}

Pos doc_end(u64 doc) {
    const u64 last = wlib_sat_sub(get(doc, ED_COUNT), 1);
    return {last, len_of(doc, last)};
}

}  // namespace

u64 wlib_editor_get(u64 doc, u64 word) {
    if (doc >= WLIB_EDITOR_DOCS || word >= WLIB_EDITOR_WORDS) return 0;
    return g_docs[doc].w[word];
}

void wlib_editor_set(u64 doc, u64 word, u64 value) {
    if (doc >= WLIB_EDITOR_DOCS || word >= WLIB_EDITOR_WORDS) return;
    // WlibEditorLine slots past the count are always empty records, so a count raised by the host
    // adds empty lines; it stays within the line table.
    if (word == ED_COUNT && value >= WLIB_EDITOR_LINES) value = WLIB_EDITOR_LINES - 1;
    g_docs[doc].w[word] = value;
}

void wlib_editor_bind(u64 doc, u64 widget) {
    if (doc < WLIB_EDITOR_DOCS) g_docs[doc].bound = widget;
}

u64 wlib_editor_bound(u64 doc) {
    return doc < WLIB_EDITOR_DOCS ? g_docs[doc].bound : MAXWD;
}

// The bytes have no terminator, so they are read together with wlib_editor_line_len. The pointer
// is good until the text changes, since growing a line may replace its buffer.
const char* wlib_editor_line(u64 doc, u64 line) {
    const WlibEditorLine* l = line_of(doc, line);
    return l == nullptr ? nullptr : reinterpret_cast<const char*>(l->bytes);
}
u64 wlib_editor_line_len(u64 doc, u64 line) {
    return len_of(doc, line);
}
u64 wlib_editor_line_cap(u64 doc, u64 line) {
    const WlibEditorLine* l = line_of(doc, line);
    return l == nullptr ? 0 : l->cap;
}

bool wlib_editor_grow_line(u64 doc, u64 line, u64 need) {
    WlibEditorLine* l = line_of(doc, line);
    return l != nullptr && wlib_pool_grow(&g_pool, &l->bytes, l->len, &l->cap, need);
}

// bytes must not point into this same line, as growing may replace its buffer before they are
// copied.
bool wlib_editor_bytes_insert(u64 doc, u64 line, u64 offset, const char* bytes, u64 n) {
    WlibEditorLine* l = line_of(doc, line);
    if (l == nullptr || (n != 0 && bytes == nullptr)) return false;
    if (n == 0) return true;
    if (offset > l->len) offset = l->len;
    // The sum is checked for overflow before it is used, and the line is grown before a byte
    // moves, so a failure leaves the text as it was. Inserting "cd" at 2 into "abef" then moves
    // "ef" to 4 and fills the gap.
    if (l->len > ~u64{0} - n || !wlib_editor_grow_line(doc, line, l->len + n)) return false;
    std::memmove(l->bytes + offset + n, l->bytes + offset, l->len - offset);
    std::memcpy(l->bytes + offset, bytes, n);
    l->len += n;
    return true;
}

void wlib_editor_bytes_delete(u64 doc, u64 line, u64 offset, u64 n) {
    WlibEditorLine* l = line_of(doc, line);
    if (l == nullptr || offset >= l->len || n == 0) return;
    // Compared as a difference, so a huge n means up to the end of the line and no sum can
    // overflow.
    if (n > l->len - offset) n = l->len - offset;
    std::memmove(l->bytes + offset, l->bytes + offset + n, l->len - offset - n);
    l->len -= n;
}

bool wlib_editor_line_insert(u64 doc, u64 at) {
    Doc* d = doc_of(doc);
    if (d == nullptr) return false;
    const u64 count = d->w[ED_COUNT];
    // One slot stays unused, so a document has at most WLIB_EDITOR_LINES - 1 lines, the limit
    // wlib_editor_set applies too.
    if (count + 1 >= WLIB_EDITOR_LINES || at > count) return false;
    std::memmove(&d->lines[at + 1], &d->lines[at], (count - at) * sizeof(WlibEditorLine));
    // The old record now sits in the next slot; without the blank one, two slots would own the
    // same bytes.
    d->lines[at] = WlibEditorLine{};
    d->w[ED_COUNT] = count + 1;
    return true;
}

void wlib_editor_line_remove(u64 doc, u64 at) {
    Doc* d = doc_of(doc);
    if (d == nullptr || at >= d->w[ED_COUNT]) return;
    const u64 count = d->w[ED_COUNT];
    wlib_pool_free(&g_pool, d->lines[at].bytes, d->lines[at].cap);
    std::memmove(&d->lines[at], &d->lines[at + 1], (count - at - 1) * sizeof(WlibEditorLine));
    d->lines[count - 1] = WlibEditorLine{};
    d->w[ED_COUNT] = count - 1;
}

namespace {

// The text replaced, caret, anchor and view at the start; the undo history is left as it is
// (a restore goes through here).
void fill(u64 doc, const char* text, u64 length) {
    // Frees the lines but not the snapshots, so text may point into a snapshot, as it does on
    // undo.
    free_lines(doc);
    put(doc, ED_CRLF, 0);
    wlib_editor_line_insert(doc, 0);
    u64 cur = 0, start = 0;
    // i runs to length itself so that text after the last line feed becomes a line too. "a\r\nb"
    // gives "a", with ED_CRLF set, and "b"; a text ending in a line feed gets an empty last line.
    for (u64 i = 0; text != nullptr && i <= length; ++i) {
        if (i < length && text[i] != '\n') continue;
        u64 n = i - start;
        if (n > 0 && text[start + n - 1] == '\r') {
            --n;
            put(doc, ED_CRLF, 1);
        }
        wlib_editor_bytes_insert(doc, cur, len_of(doc, cur), text + start, n);
        if (i == length) break;
        // With the line table full, the rest of the text is dropped.
        if (!wlib_editor_line_insert(doc, cur + 1)) break;
        ++cur;
        start = i + 1;
    }
    set_caret(doc, {0, 0});
    set_anchor(doc, {0, 0});
    put(doc, ED_TOP, 0);
    put(doc, ED_LEFT, 0);
    put(doc, ED_WANT_COL, WLIB_EDITOR_NONE);
}

}  // namespace

// A loaded text is a new document: it starts unmodified, with nothing to undo or redo (the
// earlier document's snapshots would otherwise bring it back). The snapshot buffers stay for
// reuse.
void wlib_editor_load(u64 doc, const char* text, u64 length) {
    if (doc >= WLIB_EDITOR_DOCS) return;
    fill(doc, text, length);
    put(doc, ED_SNAPS, 0);
    put(doc, ED_SNAP_POS, 0);
    put(doc, ED_MODIFIED, 0);
}

u64 wlib_editor_text(u64 doc, char* buffer, u64 capacity) {
    if (doc >= WLIB_EDITOR_DOCS || buffer == nullptr) return 0;
    u64 n = 0;
    const u64 count = get(doc, ED_COUNT);
    // Stops at the capacity, even inside a line, and adds no terminator. The line feed has room
    // because n < capacity was just tested.
    for (u64 l = 0; l < count && n < capacity; ++l) {
        if (l != 0) buffer[n++] = '\n';
        const WlibEditorLine& ln = g_docs[doc].lines[l];
        const u64 take = wlib_min(ln.len, capacity - n);
        if (take != 0) std::memcpy(buffer + n, ln.bytes, take);
        n += take;
    }
    return n;
}

u64 wlib_editor_text_size(u64 doc) {
    if (doc >= WLIB_EDITOR_DOCS) return 0;
    u64 n = 0;
    // Counts a line feed for the last line too, one more than wlib_editor_text writes: "ab" and
    // "c" give 5 for 4 bytes.
    for (u64 l = 0; l < get(doc, ED_COUNT); ++l) n += g_docs[doc].lines[l].len + 1;
    return n;
}

bool wlib_editor_has_selection(u64 doc) {
    if (doc >= WLIB_EDITOR_DOCS) return false;
    const Pos a = caret(doc), b = anchor(doc);
    return a.line != b.line || a.col != b.col;
}

u64 wlib_editor_sel_start(u64 doc) {
    if (doc >= WLIB_EDITOR_DOCS) return 0;
    const Pos a = caret(doc), b = anchor(doc);
    return pack(before(b, a) ? b : a);
}

u64 wlib_editor_sel_end(u64 doc) {
    if (doc >= WLIB_EDITOR_DOCS) return 0;
    const Pos a = caret(doc), b = anchor(doc);
    return pack(before(b, a) ? a : b);
}

void wlib_editor_collapse(u64 doc) {
    if (doc < WLIB_EDITOR_DOCS) set_anchor(doc, caret(doc));
}

void wlib_editor_clamp(u64 doc) {
    if (doc >= WLIB_EDITOR_DOCS) return;
    set_caret(doc, sane(doc, caret(doc)));
}

bool wlib_editor_delete_selection(u64 doc) {
    if (!wlib_editor_has_selection(doc)) return false;
    // Settling can bring the two ends together, hence the second test for an empty range below.
    settle(doc);
    Pos a = caret(doc), b = anchor(doc);
    if (before(b, a)) {
        const Pos t = a;
        a = b;
        b = t;
    }
    if (a.line == b.line) {
        if (a.col == b.col) return false;
        wlib_editor_bytes_delete(doc, a.line, a.col, b.col - a.col);
    } else {
        const WlibEditorLine* last = line_of(doc, b.line);
        const u64 tail = last->len - b.col;
        // Growing comes first, as it is the step that can fail. From column 2 of "hello" to column
        // 3 of "world", two lines further down, the tail "ld" then makes the first line "held".
        if (!wlib_editor_grow_line(doc, a.line, a.col + tail)) return false;
        WlibEditorLine* first = line_of(doc, a.line);
        last = line_of(doc, b.line);
        if (tail != 0) std::memcpy(first->bytes + a.col, last->bytes + b.col, tail);
        first->len = a.col + tail;
        // The same index is removed each time because the later lines move up into it.
        for (u64 k = a.line; k < b.line; ++k) wlib_editor_line_remove(doc, a.line + 1);
    }
    set_caret(doc, a);
    set_anchor(doc, a);
    return true;
}

bool wlib_editor_split_line(u64 doc) {
    if (doc >= WLIB_EDITOR_DOCS) return false;
    ensure(doc);
    const Pos c = caret(doc);
    if (!wlib_editor_line_insert(doc, c.line + 1)) return false;
    WlibEditorLine* l = line_of(doc, c.line);
    const u64 tail = l->len - c.col;
    if (tail != 0) {
        // The tail is copied to the new line before it is cut from the old one. If the copy fails,
        // the inserted line is taken out again and the text is unchanged.
        if (!wlib_editor_bytes_insert(doc, c.line + 1, 0,
                                      reinterpret_cast<const char*>(l->bytes + c.col), tail)) {
            wlib_editor_line_remove(doc, c.line + 1);
            return false;
        }
        line_of(doc, c.line)->len = c.col;
    }
    set_caret(doc, {c.line + 1, 0});
    return true;
}

void wlib_editor_join_lines(u64 doc, u64 line) {
    const WlibEditorLine* next = line_of(doc, line + 1);
    if (next == nullptr || line_of(doc, line) == nullptr) return;
    const u64 old = len_of(doc, line);
    if (!wlib_editor_bytes_insert(doc, line, old, reinterpret_cast<const char*>(next->bytes),
                                  next->len))
        return;
    wlib_editor_line_remove(doc, line + 1);
    set_caret(doc, {line, old});
}

void wlib_editor_insert(u64 doc, const char* text, u64 length) {
    if (doc >= WLIB_EDITOR_DOCS || get(doc, ED_READ_ONLY) != 0) return;
    ensure(doc);
    wlib_editor_delete_selection(doc);
    u64 start = 0;
    // Cuts the input at line feeds as fill does, but works at the caret: wlib_editor_split_line
    // moves it to the start of the next line, so the following piece goes there and the old tail
    // ends up behind the last piece.
    for (u64 i = 0; text != nullptr && i <= length; ++i) {
        if (i < length && text[i] != '\n') continue;
        u64 n = i - start;
        if (n > 0 && text[start + n - 1] == '\r') --n;
        const Pos c = caret(doc);
        if (wlib_editor_bytes_insert(doc, c.line, c.col, text + start, n))
            put(doc, ED_COL, c.col + n);
        if (i == length) break;
        wlib_editor_split_line(doc);
        start = i + 1;
    }
    put(doc, ED_MODIFIED, 1);
    set_anchor(doc, caret(doc));
    wlib_editor_follow(doc);
}

// Bytes from 128 on count as word bytes, so a UTF-8 letter typed byte by byte is not cut by a
// snapshot and word jumps do not stop inside it.
bool wlib_editor_is_word(u64 b) {
    return (b >= '0' && b <= '9') || (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || b == '_' ||
           (b >= 128 && b <= 255);
}

bool wlib_editor_is_char_start(u64 doc, u64 line, u64 off) {
    const WlibEditorLine* l = line_of(doc, line);
    // The start and the end of a line count as character starts, which ends the loops that search
    // for one.
    if (l == nullptr || off == 0 || off >= l->len) return true;
    return (l->bytes[off] & 0xC0) != 0x80;
}

u64 wlib_editor_prev_char(u64 doc, u64 line, u64 off) {
    if (off == 0) return 0;
    const u64 n = len_of(doc, line);
    if (off > n) return n;
    u64 q = off - 1;
    while (q > 0 && !wlib_editor_is_char_start(doc, line, q)) --q;
    return q;
}

u64 wlib_editor_next_char(u64 doc, u64 line, u64 off) {
    const u64 n = len_of(doc, line);
    if (off >= n) return n;
    u64 q = off + 1;
    while (q < n && !wlib_editor_is_char_start(doc, line, q)) ++q;
    return q;
}

u64 wlib_editor_char_count(u64 doc, u64 line, u64 n) {
    const WlibEditorLine* l = line_of(doc, line);
    if (l == nullptr) return 0;
    if (n > l->len) n = l->len;
    u64 k = 0;
    // Byte 0 counts as a character even if it is a stray continuation byte, as in
    // wlib_editor_char_offset, so the two functions agree. In "aéb" the first 3 bytes are 2
    // characters, and character 2 starts at byte 3.
    for (u64 i = 0; i < n; ++i)
        if (i == 0 || (l->bytes[i] & 0xC0) != 0x80) ++k;
    return k;
}

u64 wlib_editor_char_offset(u64 doc, u64 line, u64 k) {
    const WlibEditorLine* l = line_of(doc, line);
    if (l == nullptr) return 0;
    u64 seen = 0;
    for (u64 i = 0; i < l->len; ++i) {
        if (i != 0 && (l->bytes[i] & 0xC0) == 0x80) continue;
        if (seen == k) return i;
        ++seen;
    }
    return l->len;
}

u64 wlib_editor_indent(u64 doc, u64 line) {
    const WlibEditorLine* l = line_of(doc, line);
    if (l == nullptr) return 0;
    for (u64 i = 0; i < l->len; ++i)
        if (l->bytes[i] != ' ' && l->bytes[i] != '\t') return i;
    return 0;
}

void wlib_editor_move_lines(u64 doc, bool up, u64 n) {
    if (doc >= WLIB_EDITOR_DOCS || get(doc, ED_COUNT) == 0) return;
    const Pos c = caret(doc);
    // The wanted column is kept in characters across vertical moves. From character 10 onto a line
    // of 4 the caret goes to its end, and on the next long line it is back at 10.
    u64 d = get(doc, ED_WANT_COL);
    if (d == WLIB_EDITOR_NONE) d = wlib_editor_char_count(doc, c.line, c.col);
    const u64 last = get(doc, ED_COUNT) - 1;
    // Downwards, n is compared with the lines left, so a large n ends at the last line without
    // overflow.
    const u64 line =
        up ? wlib_sat_sub(c.line, n) : (n > last - wlib_min(c.line, last) ? last : c.line + n);
    set_caret(doc, {line, wlib_editor_char_offset(doc, line, d)});
    put(doc, ED_WANT_COL, d);
}

void wlib_editor_word_left(u64 doc) {
    if (doc >= WLIB_EDITOR_DOCS) return;
    Pos c = caret(doc);
    if (c.col == 0) {
        if (c.line > 0) set_caret(doc, {c.line - 1, len_of(doc, c.line - 1)});
        return;
    }
    // Tests the character before col. The first loop passes the gap, the second the word: in "foo
    // bar" the caret goes from 8 to 5, then to 0.
    const auto prev_word = [&](u64 col) {
        return wlib_editor_is_word(byte_at(doc, c.line, wlib_editor_prev_char(doc, c.line, col)));
    };
    while (c.col > 0 && !prev_word(c.col)) c.col = wlib_editor_prev_char(doc, c.line, c.col);
    while (c.col > 0 && prev_word(c.col)) c.col = wlib_editor_prev_char(doc, c.line, c.col);
    set_caret(doc, c);
}

void wlib_editor_word_right(u64 doc) {
    if (doc >= WLIB_EDITOR_DOCS) return;
    Pos c = caret(doc);
    const u64 n = len_of(doc, c.line);
    if (c.col >= n) {
        if (c.line + 1 < get(doc, ED_COUNT)) set_caret(doc, {c.line + 1, 0});
        return;
    }
    // The reverse of wlib_editor_word_left: the word first, then the gap, so the caret lands on
    // the start of the next word, from 0 to 5 in "foo  bar".
    while (c.col < n && wlib_editor_is_word(byte_at(doc, c.line, c.col)))
        c.col = wlib_editor_next_char(doc, c.line, c.col);
    while (c.col < n && !wlib_editor_is_word(byte_at(doc, c.line, c.col)))
        c.col = wlib_editor_next_char(doc, c.line, c.col);
    set_caret(doc, c);
}

bool wlib_editor_snapshot(u64 doc) {
    Doc* d = doc_of(doc);
    if (d == nullptr) return false;
    const u64 need = wlib_editor_text_size(doc) + SNAP_SLACK;
    u64 p = d->w[ED_SNAP_POS];
    if (p > WLIB_EDITOR_SNAPSHOTS) p = WLIB_EDITOR_SNAPSHOTS;
    const bool full = p == WLIB_EDITOR_SNAPSHOTS;
    // The buffer the new snapshot goes into: the dropped oldest one's when the list is
    // full. Any new buffer is had before anything changes, so a failure changes nothing.
    WlibEditorSnapshot& target = full ? d->snaps[0] : d->snaps[p];
    u8* fresh = nullptr;
    u64 fresh_cap = 0;
    if (target.cap < need) {
        // Rounds up to whole steps: 5000 bytes get 8192.
        fresh_cap = (need + SNAP_STEP - 1) / SNAP_STEP * SNAP_STEP;
        fresh = static_cast<u8*>(plat::page_alloc(fresh_cap));
        if (fresh == nullptr) return false;
    }
    if (full) {
        // The oldest record moves to the end together with its buffer, so s below is the same
        // record target was measured on, and no buffer is lost.
        const WlibEditorSnapshot dropped = d->snaps[0];
        std::memmove(&d->snaps[0], &d->snaps[1],
                     (WLIB_EDITOR_SNAPSHOTS - 1) * sizeof(WlibEditorSnapshot));
        d->snaps[WLIB_EDITOR_SNAPSHOTS - 1] = dropped;
        p = WLIB_EDITOR_SNAPSHOTS - 1;
    }
    WlibEditorSnapshot& s = d->snaps[p];
    if (fresh != nullptr) {
        if (s.bytes != nullptr) plat::page_free(s.bytes, s.cap);
        s.bytes = fresh;
        s.cap = fresh_cap;
    }
    s.len = wlib_editor_text(doc, reinterpret_cast<char*>(s.bytes), s.cap);
    s.line = d->w[ED_LINE];
    s.col = d->w[ED_COL];
    // Both counts end just past the new snapshot, which drops the redo states above it; their
    // buffers stay in the slots for reuse.
    d->w[ED_SNAPS] = p + 1;
    d->w[ED_SNAP_POS] = p + 1;
    return true;
}

void wlib_editor_undo_restore(u64 doc, u64 slot) {
    Doc* d = doc_of(doc);
    if (d == nullptr || slot >= WLIB_EDITOR_SNAPSHOTS) return;
    const WlibEditorSnapshot& s = d->snaps[slot];
    fill(doc, reinterpret_cast<const char*>(s.bytes), s.bytes == nullptr ? 0 : s.len);
    // fill put caret and view at the start, so the saved caret is restored and the view then
    // follows it. ED_SNAP_POS is left to the caller.
    set_caret(doc, sane(doc, {s.line, s.col}));
    set_anchor(doc, caret(doc));
    wlib_editor_follow(doc);
}

void wlib_editor_undo(u64 doc) {
    if (doc < WLIB_EDITOR_DOCS) undo(doc);
}

void wlib_editor_redo(u64 doc) {
    if (doc < WLIB_EDITOR_DOCS) redo(doc);
}

void wlib_editor_copy(u64 doc) {
    if (doc < WLIB_EDITOR_DOCS) copy_all(doc);
}

void wlib_editor_paste(u64 doc) {
    if (doc >= WLIB_EDITOR_DOCS) return;
    u8* buf = clip_buffer();
    if (buf == nullptr) return;
    const u64 n = clipboard_paste(buf, WLIB_EDITOR_CLIP - 1);
    if (n != 0)
        wlib_editor_insert(doc, reinterpret_cast<const char*>(buf),
                           wlib_min(n, WLIB_EDITOR_CLIP - 1));
}

u64 wlib_editor_key(u64 widget, u64 key) {
    const u64 doc = wlib_wd_get(widget, WD_VALUE);
    if (doc >= WLIB_EDITOR_DOCS || widget >= wlib_wd_count()) return 0;
    // Vertical keys keep the wanted column; another key gives it up, so the next vertical move
    // takes it from the caret.
    if (key != KEY_UP && key != KEY_DOWN && key != KEY_PAGE_UP && key != KEY_PAGE_DOWN)
        put(doc, ED_WANT_COL, WLIB_EDITOR_NONE);
    ensure(doc);
    const bool ro = get(doc, ED_READ_ONLY) != 0;
    const bool ctrl = wlib_ctrl_held(), shift = wlib_shift_held();
    const u64 rows = wlib_editor_rows(widget);
    switch (key) {
        case 1:
            // Leaves by return and not through move_tail, which would collapse the new selection
            // when shift is up and scroll to its end.
            set_anchor(doc, {0, 0});
            set_caret(doc, doc_end(doc));
            wlib_damage_widget(widget);
            return 0;
        case 3:
            copy_all(doc);
            return 0;
        case 24: {
            const bool whole = copy_all(doc);
            if (ro) return 0;
            wlib_editor_snapshot(doc);
            // The text leaves the document only when all of it is on the clipboard.
            if (whole) wlib_editor_delete_selection(doc);
            edit_tail(widget, doc);
            return 0;
        }
        case 22:
            if (ro) return 0;
            wlib_editor_snapshot(doc);
            wlib_editor_paste(doc);
            edit_tail(widget, doc);
            return 0;
        case 26:
            if (undo(doc)) wlib_damage_widget(widget);
            return 0;
        case 25:
            if (redo(doc)) wlib_damage_widget(widget);
            return 0;
        case 8:
        case 127:
            if (ro) return 0;
            wlib_editor_snapshot(doc);
            key_backspace(doc);
            edit_tail(widget, doc);
            return 0;
        case KEY_DELETE:
        case KEY_SHIFT_DELETE:
            if (ro) return 0;
            wlib_editor_snapshot(doc);
            key_delete(doc);
            edit_tail(widget, doc);
            return 0;
        case KEY_TAB: {
            if (ro) return 0;
            wlib_editor_snapshot(doc);
            // tab_width gives at most 8, the length of this array. The number of blanks does not
            // depend on the caret's column.
            const char spaces[8] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
            wlib_editor_insert(doc, spaces, tab_width(doc));
            edit_tail(widget, doc);
            return 0;
        }
        case KEY_ENTER:
            if (ro) return 0;
            wlib_editor_snapshot(doc);
            key_enter(doc);
            edit_tail(widget, doc);
            return 0;
        case KEY_UP:
            if (ctrl) {
                // Scrolls without moving the caret, and returns early because move_tail would
                // scroll back to it.
                if (get(doc, ED_TOP) > 0) put(doc, ED_TOP, get(doc, ED_TOP) - 1);
                wlib_damage_widget(widget);
                return 0;
            }
            wlib_editor_move_lines(doc, true, 1);
            break;
        case KEY_DOWN:
            if (ctrl) {
                if (get(doc, ED_TOP) + rows < get(doc, ED_COUNT))
                    put(doc, ED_TOP, get(doc, ED_TOP) + 1);
                wlib_damage_widget(widget);
                return 0;
            }
            wlib_editor_move_lines(doc, false, 1);
            break;
        case KEY_PAGE_UP:
            wlib_editor_move_lines(doc, true, rows);
            break;
        case KEY_PAGE_DOWN:
            wlib_editor_move_lines(doc, false, rows);
            break;
        case KEY_LEFT:
            key_left(doc, ctrl, shift);
            break;
        case KEY_RIGHT:
            key_right(doc, ctrl, shift);
            break;
        case KEY_HOME: {
            if (ctrl) {
                set_caret(doc, {0, 0});
                break;
            }
            const Pos c = caret(doc);
            const u64 ind = wlib_editor_indent(doc, c.line);
            // Toggles between the first non-blank and column 0: in "    x" the caret goes from 5
            // to 4, then to 0, then to 4 again.
            set_caret(doc, {c.line, c.col == ind ? 0 : ind});
            break;
        }
        case KEY_END:
            set_caret(doc,
                      ctrl ? doc_end(doc) : Pos{get(doc, ED_LINE), len_of(doc, get(doc, ED_LINE))});
            break;
        default:
            if (key < 32 || key > 255 || key == 127) return 0;
            if (ro) return 0;
            typing_snapshot(doc, key);
            {
                const char b = static_cast<char>(key);
                wlib_editor_insert(doc, &b, 1);
            }
            edit_tail(widget, doc);
            return 0;
    }
    move_tail(widget, doc);
    return 0;
}

u64 wlib_editor_line_px() {
    return wlib_line_height(display_mono_px()) + 2;
}

u64 wlib_editor_cell_px() {
    const u64 c = wlib_digit_width(display_mono_px());
    // wlib_editor_cols and wlib_editor_click divide by this width, so it must not be 0.
    return c == 0 ? 8 : c;
}

u64 wlib_editor_rows(u64 widget) {
    const u64 h = wlib_wd_get(widget, WD_H);
    // h - 4 would wrap for heights below 4. With 204 pixels and 20 per line there are 10 rows; the
    // result is at least 1, so paging still moves.
    if (h <= 3) return 1;
    const u64 r = (h - 4) / wlib_editor_line_px();
    return r == 0 ? 1 : r;
}

u64 wlib_editor_gutter_px(u64 doc) {
    if (doc >= WLIB_EDITOR_DOCS || get(doc, ED_SYNTAX) == WLIB_EDITOR_NO_GUTTER) return 0;
    const u64 count = get(doc, ED_COUNT);
    // Three digits serve up to 999 lines; 12000 lines need five, which at 8 pixels per cell makes
    // 5 * 8 + 10 = 50.
    u64 digits = 3;
    for (u64 t : {u64{1000}, u64{10000}, u64{100000}, u64{1000000}})
        if (count >= t) ++digits;
    return digits * wlib_editor_cell_px() + 10;
}

u64 wlib_editor_cols(u64 widget, u64 doc) {
    const u64 w = wlib_wd_get(widget, WD_W);
    const u64 used = wlib_editor_gutter_px(doc) + wlib_row_inner_h() + 4;
    if (used >= w) return 1;
    return (w - used) / wlib_editor_cell_px();
}

void wlib_editor_follow(u64 doc) {
    if (doc >= WLIB_EDITOR_DOCS) return;
    const u64 b = g_docs[doc].bound;
    if (b >= wlib_wd_count()) return;
    const u64 rows = wlib_editor_rows(b), cols = wlib_editor_cols(b, doc);
    const u64 count = get(doc, ED_COUNT);
    const Pos c = caret(doc);
    u64 top = get(doc, ED_TOP);
    if (c.line < top) {
        top = c.line;
    } else if (c.line >= top + rows) {
        top = c.line + 1 - rows;
    }
    // Near the end the view is pulled back, so that no blank rows follow the last line while lines
    // above are hidden: 15 lines and 10 rows allow top 5 at most.
    if (top + rows > count) top = count <= rows ? 0 : wlib_min(top, count - rows);
    put(doc, ED_TOP, top);
    const u64 k = wlib_editor_char_count(doc, c.line, c.col);
    u64 left = get(doc, ED_LEFT);
    if (k < left) {
        left = k;
    } else if (k >= left + cols) {
        left = k + 1 - cols;
    }
    put(doc, ED_LEFT, left);
}

void wlib_editor_click(u64 widget, u64 x, u64 y) {
    const u64 doc = wlib_wd_get(widget, WD_VALUE);
    if (doc >= WLIB_EDITOR_DOCS || widget >= wlib_wd_count()) return;
    ensure(doc);
    const u64 wx = wlib_wd_get(widget, WD_X), wy = wlib_wd_get(widget, WD_Y);
    const u64 cw = wlib_editor_cell_px();
    // Text starts 2 pixels inside the widget; a pointer above that counts as the first row, which
    // also keeps the subtraction from wrapping.
    const u64 row = y > wy + 2 ? (y - wy - 2) / wlib_editor_line_px() : 0;
    const u64 line = wlib_min(get(doc, ED_TOP) + row, get(doc, ED_COUNT) - 1);
    const u64 tx = wx + wlib_editor_gutter_px(doc) + 2;
    u64 ch = get(doc, ED_LEFT);
    // Half a cell is added so that the nearer gap between characters wins: with cells of 8 and tx
    // 50, x 55 gives 9 / 8 = 1 and x 53 gives 7 / 8 = 0.
    if (x > tx) ch += (x + cw / 2 - tx) / cw;
    set_caret(doc, {line, wlib_editor_char_offset(doc, line, ch)});
    put(doc, ED_WANT_COL, WLIB_EDITOR_NONE);
    wlib_editor_follow(doc);
}

void wlib_editor_press(u64 widget, u64 x, u64 y, u64 bits) {
    const u64 doc = wlib_wd_get(widget, WD_VALUE);
    if (doc >= WLIB_EDITOR_DOCS) return;
    wlib_editor_click(widget, x, y);
    // With bit 0x8 set the anchor stays where it was and the press extends the selection.
    if ((bits & 0x8) == 0) wlib_editor_collapse(doc);
    settle(doc);
}

void wlib_editor_drag(u64 widget, u64 x, u64 y) {
    const u64 doc = wlib_wd_get(widget, WD_VALUE);
    if (doc >= WLIB_EDITOR_DOCS) return;
    const Pos a = anchor(doc);
    wlib_editor_click(widget, x, y);
    // A drag moves just the caret end, so the anchor from before the click is put back.
    set_anchor(doc, a);
    settle(doc);
    wlib_damage_widget(widget);
}

void wlib_editor_reset_state() {
    for (u64 doc = 0; doc < WLIB_EDITOR_DOCS; ++doc) {
        // Comes before the words are cleared, since free_lines needs ED_COUNT to find the bytes it
        // hands back. g_clip keeps its buffer.
        free_lines(doc);
        Doc& d = g_docs[doc];
        for (WlibEditorSnapshot& s : d.snaps) {
            if (s.bytes != nullptr) plat::page_free(s.bytes, s.cap);
            s = WlibEditorSnapshot{};
        }
        for (u64& w : d.w) w = 0;
        d.bound = 0;
    }
}

u64 wlib_editor_range_out(const WlibEditorLine* lines, u64 count, u64 l0, u64 c0, u64 l1, u64 c1,
                          u8* out, u64 cap, u64* total) {
    u64 n = 0, all = 0;
    // all goes on counting after out is full, so the caller can tell a cut copy from a whole one.
    // From column 1 of "ab" to column 1 of "cd" the text is "b", a line feed and "c", total 3;
    // with cap 2 the first two are written.
    for (u64 l = l0; l <= l1 && l < count; ++l) {
        const WlibEditorLine& ln = lines[l];
        const u64 from = l == l0 ? c0 : 0;
        const u64 to = l == l1 ? c1 : ln.len;
        for (u64 i = from; i < to; ++i, ++all)
            if (n < cap) out[n++] = ln.bytes[i];
        if (l != l1) {
            if (n < cap) out[n++] = '\n';
            ++all;
        }
    }
    *total = all;
    return n;
}
