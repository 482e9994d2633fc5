/*
 * Turns text that needs bidirectional processing into slots in the painter's arena, then measures,
 * wraps and draws them. text_shape fills code points, byte offsets, levels, glyphs and advances;
 * the width, hit-test and wrap routines read these in logical order. Drawing takes one line at a
 * time: text_shaped_layout_line works out the visual order and x positions, which
 * text_shaped_draw_line then reads. There is one arena and one draw count per painter, so a new
 * text replaces the slots and a new layout replaces the previous line.
 */
#include "lib/glim/text/text_shape.h"

#include <cstddef>
#include <cstring>

#include "lib/base/num.h"
#include "lib/glim/canvas/utf8.h"
#include "lib/glim/text/arabic.h"
#include "lib/glim/text/font_reader.h"
#include "lib/glim/text/text_draw.h"
#include "lib/glim/text/text_measure.h"

// These offsets come from offsetof, so they follow ShapeArena when its fields move or change size.
std::uint64_t text_arena_cps() {
    return offsetof(ShapeArena, cps);
}
std::uint64_t text_arena_off_offsets() {
    return offsetof(ShapeArena, offsets);
}
std::uint64_t text_arena_off_initial() {
    return offsetof(ShapeArena, initial);
}
std::uint64_t text_arena_off_classes() {
    return offsetof(ShapeArena, classes);
}
std::uint64_t text_arena_off_levels() {
    return offsetof(ShapeArena, levels);
}
std::uint64_t text_arena_off_para_levels() {
    return offsetof(ShapeArena, para_levels);
}
std::uint64_t text_arena_off_consumed() {
    return offsetof(ShapeArena, consumed);
}
std::uint64_t text_arena_off_forms() {
    return offsetof(ShapeArena, forms);
}
std::uint64_t text_arena_off_line_levels() {
    return offsetof(ShapeArena, line_levels);
}
std::uint64_t text_arena_off_glyphs() {
    return offsetof(ShapeArena, glyphs);
}
std::uint64_t text_arena_off_visual() {
    return offsetof(ShapeArena, visual);
}
std::uint64_t text_arena_off_order() {
    return offsetof(ShapeArena, order);
}
std::uint64_t text_arena_off_components() {
    return offsetof(ShapeArena, components);
}
std::uint64_t text_arena_off_advances() {
    return offsetof(ShapeArena, advances);
}
std::uint64_t text_arena_off_xpos() {
    return offsetof(ShapeArena, xpos);
}
std::uint64_t text_arena_off_bidi_scratch() {
    return offsetof(ShapeArena, bidi_scratch);
}

std::uint8_t* text_arena_at(const Painter* p, std::uint64_t offset) {
    // Only the starting byte is checked; how far the caller may go from there depends on the
    // region.
    if (p == nullptr || p->arena == nullptr || offset >= sizeof(ShapeArena)) return nullptr;
    return reinterpret_cast<std::uint8_t*>(p->arena) + offset;
}

namespace {

// Address of element index of size bytes in a region, or null when outside the arena.
std::uint8_t* element(const Painter* p, std::uint64_t region, std::uint64_t index,
                      std::uint64_t size) {
    if (p == nullptr || p->arena == nullptr) return nullptr;
    std::uint64_t at = 0, end = 0;
    // Each step is checked for overflow, since a wrapped product could look like a valid position:
    // index 2^61 times size 8 would wrap to 0. The limit is the end of the arena, not of the
    // region, so an index past its own region reaches the next one.
    if (!num_mul_size(index, size, &at) || !num_add_size(at, region, &at) ||
        !num_add_size(at, size, &end) || end > sizeof(ShapeArena))
        return nullptr;
    return reinterpret_cast<std::uint8_t*>(p->arena) + at;
}

}  // namespace

std::uint8_t text_arena_get_u8(const Painter* p, std::uint64_t region, std::uint64_t index) {
    const std::uint8_t* e = element(p, region, index, 1);
    return e != nullptr ? *e : 0;
}
void text_arena_set_u8(Painter* p, std::uint64_t region, std::uint64_t index, std::uint8_t v) {
    if (std::uint8_t* e = element(p, region, index, 1)) *e = v;
}
std::uint32_t text_arena_get_u32(const Painter* p, std::uint64_t region, std::uint64_t index) {
    std::uint32_t v = 0;
    // Copied with memcpy because region is an arbitrary byte offset and the address need not be
    // aligned for the type.
    if (const std::uint8_t* e = element(p, region, index, 4)) std::memcpy(&v, e, 4);
    return v;
}
void text_arena_set_u32(Painter* p, std::uint64_t region, std::uint64_t index, std::uint32_t v) {
    if (std::uint8_t* e = element(p, region, index, 4)) std::memcpy(e, &v, 4);
}
double text_arena_get_f64(const Painter* p, std::uint64_t region, std::uint64_t index) {
    double v = 0.0;
    if (const std::uint8_t* e = element(p, region, index, 8)) std::memcpy(&v, e, 8);
    return v;
}
void text_arena_set_f64(Painter* p, std::uint64_t region, std::uint64_t index, double v) {
    if (std::uint8_t* e = element(p, region, index, 8)) std::memcpy(e, &v, 8);
}

std::uint64_t text_shape(Painter* p, const TextStyle* style, const std::uint8_t* data,
                         std::uint64_t len) {
    if (p == nullptr) return 0;
    // Cleared before any early return, so a declined text does not leave the count of the previous
    // one behind.
    p->shaped_count = 0;
    if (p->ucd == nullptr || p->arena == nullptr || len == 0 || !font_face_ready(p->font)) return 0;
    ShapeArena* a = p->arena;
    const UcdBlock* block = p->ucd;

    // Decode into the arena; a text of more code points than it holds takes the simple
    // path whole.
    std::uint64_t n = 0;
    for (std::uint64_t pos = 0; pos < len;) {
        // Tested before the write: exactly TEXT_ARENA_CPS code points still fit, and one more
        // declines the whole text.
        if (n == TEXT_ARENA_CPS) return 0;
        std::uint64_t k = 1;
        a->cps[n] = utf8_decode_at(data, len, pos, &k);
        a->offsets[n] = static_cast<std::uint32_t>(pos);
        ++n;
        // A reported length of zero counts as one byte, so the loop moves on.
        pos += k != 0 ? k : 1;
    }
    // The extra entry after the last slot lets an end slot be turned into a byte offset like any
    // other.
    a->offsets[n] = static_cast<std::uint32_t>(len);
    if (!bidi_needed(block, a->cps, n, style->direction)) return 0;

    // Must be set before text_bidi_bind, which takes the text length from it.
    p->shaped_count = n;
    BidiRun run;
    text_bidi_bind(&run, p);
    p->first_para_rtl = static_cast<std::uint8_t>(bidi_resolve_paragraphs(&run, style->direction));

    // The Arabic plan follows the painter's face.
    FontFace* face = p->font;
    const FontFile* file = font_face_file(face);
    // The plan is kept between texts and rebuilt only when the face pointer differs from the one
    // it was built for.
    if (p->plan_face != face) {
        arabic_plan_build(file, &p->gsub);
        p->plan_face = face;
    }
    // Runs after the paragraphs are resolved because it is given their levels. Its consumed marks
    // decide which slots count as hidden below.
    arabic_shape(block, file, &p->gsub, true, a->cps, a->initial, a->levels, n, a->glyphs,
                 a->consumed, a->forms, a->components);

    // Advances; pair kerning only between visible neighbours at one even level, so never
    // inside right-to-left runs or across a level change.
    const double scale = style->size / font_face_upem(face);
    for (std::uint64_t i = 0; i < n; ++i) {
        // Hidden slots get a zero advance rather than being left out, so slot indices stay equal
        // to code point indices.
        if (text_slot_hidden(p, i)) {
            a->advances[i] = 0.0;
            continue;
        }
        double adv = font_advance_units(file, a->glyphs[i]) * scale;
        if (a->cps[i] == 0x20) adv += style->word_spacing;
        // A slot without a positive advance takes no kerning. The pair is looked up by shaped
        // glyphs, not by code points.
        if (adv > 0.0 && style->kerning != 0 && i + 1 < n && !text_slot_hidden(p, i + 1) &&
            a->levels[i] == a->levels[i + 1] && (a->levels[i] & 1) == 0) {
            adv += font_kern_units(file, a->glyphs[i], a->glyphs[i + 1]) * scale;
        }
        // Letter spacing is not stored here: it depends on where a line ends, so the routines that
        // receive a range add it.
        a->advances[i] = adv;
    }
    return n;
}

std::uint64_t text_shaped_offset(const Painter* p, std::uint64_t slot) {
    // A slot equal to TEXT_ARENA_CPS is allowed, because a full arena keeps the text length there.
    if (p == nullptr || p->arena == nullptr || slot > TEXT_ARENA_CPS) return 0;
    return p->arena->offsets[slot];
}

// Needs a painter with an arena, and describes the text of the latest text_shape call through
// shaped_count.
BidiRun* text_bidi_bind(BidiRun* run, Painter* p) {
    ShapeArena* a = p->arena;
    return bidi_bind(run, p->ucd, a->cps, p->shaped_count, a->initial, a->classes, a->levels,
                     a->para_levels, a->bidi_scratch);
}

bool text_slot_hidden(const Painter* p, std::uint64_t slot) {
    // Slots out of reach count as hidden, so callers skip them without a check of their own.
    if (p == nullptr || p->arena == nullptr || slot >= TEXT_ARENA_CPS) return true;
    return p->arena->consumed[slot] != 0 || bidi_is_removed(p->arena->initial[slot]);
}

double text_shaped_width(const Painter* p, const TextStyle* style, std::uint64_t first,
                         std::uint64_t end) {
    if (p == nullptr || p->arena == nullptr) return 0.0;
    if (end > TEXT_ARENA_CPS) end = TEXT_ARENA_CPS;
    double w = 0.0;
    std::uint64_t visible = 0;
    for (std::uint64_t i = first; i < end; ++i) {
        w += p->arena->advances[i];
        if (!text_slot_hidden(p, i)) ++visible;
    }
    // Spacing lies between visible slots only: three visible slots with a spacing of 2 add 4.
    if (visible > 1) w += static_cast<double>(visible - 1) * style->letter_spacing;
    return w;
}

double text_shaped_advance(const Painter* p, const TextStyle* style, std::uint64_t slot,
                           std::uint64_t end) {
    if (p == nullptr || p->arena == nullptr || slot >= TEXT_ARENA_CPS) return 0.0;
    double a = p->arena->advances[slot];
    // The spacing belongs to the slot on its left, and the final slot of the range gets none, so
    // the answer depends on the end passed in.
    if (!text_slot_hidden(p, slot) && slot + 1 < end) a += style->letter_spacing;
    return a;
}

std::uint64_t text_shaped_index_at(const Painter* p, const TextStyle* style, std::uint64_t first,
                                   std::uint64_t end, double x) {
    if (end > TEXT_ARENA_CPS) end = TEXT_ARENA_CPS;
    double sum = 0.0;
    for (std::uint64_t i = first; i < end; ++i) {
        sum += text_shaped_advance(p, style, i, end);
        // The sum runs in logical order, so x is a distance from the logical start of the range.
        // Hidden slots are not answered, which leaves a hit on a ligature with the slot that draws
        // it.
        if (!text_slot_hidden(p, i) && sum > x) return i;
    }
    return end;
}

std::uint64_t text_shaped_wrap_line(const Painter* p, const TextStyle* style, std::uint64_t first,
                                    std::uint64_t end, std::uint64_t* next, double width) {
    if (end > TEXT_ARENA_CPS) end = TEXT_ARENA_CPS;
    // Both equal to first means that no usable space has been seen.
    std::uint64_t last_space = first, after_space = first;
    double sum = 0.0;
    for (std::uint64_t i = first; i < end; ++i) {
        if (p->arena->cps[i] == 0x20) {
            // The line ends before the space and the next one starts after it, so this one space
            // is on neither. With 10 px slots and width 30, "ab cd" overflows at c, answers end 2
            // and sets *next to 3.
            last_space = i;
            after_space = i + 1;
        }
        sum += text_shaped_advance(p, style, i, end);
        if (text_slot_hidden(p, i) || !(sum > width)) continue;
        // A space in the first slot does not count, because breaking there would give an empty
        // line.
        if (last_space > first) {
            *next = after_space;
            return last_space;
        }
        // A first slot wider than the line is taken anyway, together with the hidden slots after
        // it, so the parts of a ligature do not open the next line.
        if (i == first) {
            i = first + 1;
            while (i < end && text_slot_hidden(p, i)) ++i;
        }
        *next = i;
        return i;
    }
    *next = end;
    return end;
}

double text_shaped_layout_line(Painter* p, const TextStyle* style, std::uint64_t first,
                               std::uint64_t end) {
    // Cleared before the guards, so an empty range leaves nothing for text_shaped_draw_line to
    // draw.
    p->draw_count = 0;
    if (p->arena == nullptr || first >= end) return 0.0;
    if (end > TEXT_ARENA_CPS) end = TEXT_ARENA_CPS;
    ShapeArena* a = p->arena;
    BidiRun run;
    text_bidi_bind(&run, p);
    // Levels are worked out for each line, since the bidi algorithm treats white space at a line's
    // end specially.
    bidi_line_levels(&run, first, end, a->line_levels);
    bidi_reorder(a->line_levels, end - first, a->visual);
    // Counted beforehand so that the loop below can leave out the spacing after the last visible
    // slot.
    std::uint64_t visible = 0;
    for (std::uint64_t i = first; i < end; ++i)
        if (!text_slot_hidden(p, i)) ++visible;
    double x = 0.0;
    std::uint64_t j = 0;
    for (std::uint64_t k = 0; k < end - first; ++k) {
        // The visual entries are relative to first. For slots 4 to 6 and entries 2, 1, 0 with 10
        // px advances, the order is 6, 5, 4 and slot 4 lies at x = 20.
        const std::uint64_t i = first + a->visual[k];
        a->xpos[i] = x;
        if (text_slot_hidden(p, i)) continue;
        a->order[j++] = static_cast<std::uint32_t>(i);
        x += a->advances[i];
        if (j < visible) x += style->letter_spacing;
    }
    p->draw_count = j;
    return x;
}

void text_shaped_draw_line(Painter* p, const TextStyle* style, double x, double y, double dx,
                           double dy) {
    if (p->arena == nullptr || !font_face_ready(p->font)) return;
    const FontFile* file = font_face_file(p->font);
    // The style must have the size the text was shaped with: positions are already in pixels of
    // that size, while outlines are scaled here.
    const double scale = style->size / font_face_upem(p->font);
    for (std::uint64_t k = 0; k < p->draw_count && k < TEXT_ARENA_CPS; ++k) {
        const std::uint32_t i = p->arena->order[k];
        glyph_draw_outline(p, style, file, p->arena->glyphs[i], x + dx + p->arena->xpos[i], y + dy,
                           scale);
    }
}

namespace {

// With x 10, width 100 and a line of 40, align 1 starts at 40, align 2 at 70 and other values at
// 10.
double aligned_start(std::uint32_t align, double x, double width, double w) {
    if (align == 1) return x + (width - w) / 2.0;
    if (align == 2) return x + width - w;
    return x;
}

double round_start(double x) {
    return static_cast<double>(num_f64_to_i64(x + 0.5));
}

}  // namespace

double text_shaped_draw(Painter* p, const TextStyle* style, std::uint32_t colour,
                        std::uint64_t first, std::uint64_t end, std::uint32_t align, double x,
                        double y, double width) {
    if (first >= end) return x;
    // The layout comes first because its width decides the start, and because the draw call below
    // is given no text bytes.
    const double w = text_shaped_layout_line(p, style, first, end);
    const double start = aligned_start(align, x, width, w);
    return text_draw_styled(p, style, colour, nullptr, 0, true, round_start(start), y, w);
}

double text_shaped_draw_ellipsis(Painter* p, const TextStyle* style, std::uint32_t colour,
                                 std::uint64_t first, std::uint64_t end, std::uint32_t align,
                                 double x, double y, double width) {
    const double total = text_shaped_width(p, style, first, end);
    // A width of zero or less means no limit, so the range is drawn whole.
    if (width <= 0.0 || total <= width)
        return text_shaped_draw(p, style, colour, first, end, align, x, y, width);
    const double e = text_ellipsis_width(p, style);
    // If the dots do not fit, or no slot fits beside them, nothing is drawn and x is returned.
    if (e > width) return x;
    const std::uint64_t d = text_shaped_index_at(p, style, first, end, width - e);
    if (d == first) return x;
    const double w = text_shaped_layout_line(p, style, first, d);
    // Text and dots are aligned as one block, hence w + e.
    const double start = aligned_start(align, x, width, w + e);
    // In a right-to-left paragraph the dots stand at the left of the text. With start 0, e 12 and
    // w 80 the dots begin at 0 and the text at 12; otherwise the text begins at 0 and the dots at
    // 80.
    const bool rtl = (p->arena->para_levels[first] & 1) != 0;
    const double text_x = round_start(rtl ? start + e : start);
    const double dots_x = rtl ? start : start + w;
    text_draw_styled(p, style, colour, nullptr, 0, true, text_x, y, w);
    static const std::uint8_t DOTS[3] = {'.', '.', '.'};
    const double dots_end = text_draw_simple_aligned(p, style, colour, DOTS, 3, 0, dots_x, y, 0.0);
    // Answers the right end of the block, which is the text's when the dots are on the left.
    return rtl ? text_x + w : dots_end;
}

// Serves both drawing and counting: with draw false it runs the same wrapping and only returns the
// number of lines, so both agree.
std::uint64_t text_shaped_draw_wrapped(Painter* p, const TextStyle* style, std::uint32_t colour,
                                       std::uint64_t count, std::uint32_t align,
                                       std::uint64_t max_lines, double x, double y, double width,
                                       double step, bool draw) {
    if (p == nullptr || p->arena == nullptr) return 0;
    if (count > TEXT_ARENA_CPS) count = TEXT_ARENA_CPS;
    std::uint64_t slot = 0, lines = 0;
    double base = y;
    while (slot < count && lines < max_lines) {
        bool spaces = true;
        // Stops at the first slot that is not a space; if the rest is all spaces it makes no
        // further line.
        for (std::uint64_t i = slot; i < count && spaces; ++i) spaces = p->arena->cps[i] == 0x20;
        if (spaces) break;
        std::uint64_t next = count;
        std::uint64_t end = text_shaped_wrap_line(p, style, slot, count, &next, width);
        if (next <= slot) next = end = slot + 1;  // a line always holds one slot
        ++lines;
        if (draw) {
            // The last permitted line gets all remaining slots rather than the wrapped part, so
            // that the ellipsis routine sees the overflow and chooses the cut by width.
            if (lines == max_lines && next < count)
                text_shaped_draw_ellipsis(p, style, colour, slot, count, align, x, base, width);
            else
                text_shaped_draw(p, style, colour, slot, end, align, x, base, width);
        }
        base += step;
        slot = next;
    }
    return lines;
}

std::uint64_t text_mask_password(const std::uint8_t* data, std::uint64_t len, std::uint8_t* out,
                                 std::uint64_t capacity) {
    std::uint64_t n = 0;
    for (std::uint64_t i = 0; i < len; ++i) {
        // Checked before writing, so a bullet is written whole or not at all and n stays within
        // capacity, which keeps the subtraction from wrapping. A capacity of 8 holds two bullets,
        // 6 bytes.
        if (capacity - n < 3) break;
        // Continuation bytes give no bullet, so the two bytes C3 A9 produce one.
        if ((data[i] & 0xC0) == 0x80) continue;
        out[n] = 0xE2;
        out[n + 1] = 0x80;
        out[n + 2] = 0xA2;
        n += 3;
    }
    return n;
}
