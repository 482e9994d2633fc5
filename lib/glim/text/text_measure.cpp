/*
 * Finds widths, byte positions and line ends of UTF-8 text along one of two paths. An entry point
 * hands the text to text_shape: a nonzero slot count means the answer comes from the slots now in
 * the painter's arena, and slot results are turned back into byte offsets before they are
 * returned. Zero means a walk over the code points that adds up text_advance_px. Each such call
 * replaces the shaped state the painter held before, so slots of an earlier text must be used
 * first. Unshaped wrapping also shares one break table and one action array across the process, so
 * it must not run on two threads at once.
 */
#include "lib/glim/text/text_measure.h"

#include "lib/base/num.h"
#include "lib/glim/canvas/utf8.h"
#include "lib/glim/text/font_reader.h"
#include "lib/glim/text/text_shape.h"

namespace {

bool face_ready(const Painter* p) {
    return p != nullptr && font_face_ready(p->font);
}

const FontFace* face_of(const Painter* p) {
    return p != nullptr ? p->font : nullptr;
}

// Walks the characters of a run, each with the code point that follows it (0 at the
// end), decoding every character once.
struct CharWalk {
    const std::uint8_t* data;
    std::uint64_t len;
    std::uint64_t pos = 0;
    std::uint32_t cp = 0;
    std::uint64_t n = 0;  // byte length of cp
    std::uint32_t next = 0;
    std::uint64_t next_n = 0;

    // Decodes the first character ahead of time, because step takes cp from next. For "ab" the
    // steps give (a, b), then (b, 0), then false.
    CharWalk(const std::uint8_t* d, std::uint64_t l) : data(d), len(l) {
        if (len > 0) next = utf8_decode_at(data, len, 0, &next_n);
    }
    // Moves to the next character; false at the end.
    bool step(bool first) {
        if (!first) pos += n;
        if (pos >= len) return false;
        cp = next;
        n = next_n;
        next = pos + n < len ? utf8_decode_at(data, len, pos + n, &next_n) : 0;
        return true;
    }
};

// The line-break table and its built flag.
struct SharedBreaks {
    bool built;
    const LineBreakTable* table;
};
// The flag is kept apart from the pointer so that a null table can mean either not tried yet or
// tried and failed.
SharedBreaks g_breaks = {false, nullptr};

// The per-call action array of wrapping, one byte longer than the analysis limit.
std::uint8_t g_actions[TEXT_WRAP_ANALYSE_MAX + 1];

}  // namespace

// Each advance is asked for with the following character, so pair effects count towards the left
// one; the last character sees 0 and gets none.
double text_measure_simple(const Painter* p, const TextStyle* style, const std::uint8_t* data,
                           std::uint64_t len) {
    double w = 0.0;
    CharWalk it(data, len);
    for (bool first = true; it.step(first); first = false)
        w += text_advance_px(p, style, it.cp, it.next);
    return w;
}

double text_measure(Painter* p, const TextStyle* style, const std::uint8_t* data,
                    std::uint64_t len) {
    if (!face_ready(p) || len == 0) return 0.0;
    const std::uint64_t n = text_shape(p, style, data, len);
    if (n > 0) return text_shaped_width(p, style, 0, n);
    return text_measure_simple(p, style, data, len);
}

std::uint64_t text_index_at_simple(const Painter* p, const TextStyle* style,
                                   const std::uint8_t* data, std::uint64_t len, double x) {
    double left = 0.0;
    CharWalk it(data, len);
    for (bool first = true; it.step(first); first = false) {
        const double right = left + text_advance_px(p, style, it.cp, it.next);
        // With two characters of 10 px, x = 9 answers byte 0 and x = 10 answers byte 1, because an
        // edge exactly at x does not pass it.
        if (right > x) return it.pos;
        left = right;
    }
    return len;
}

std::uint64_t text_index_at(Painter* p, const TextStyle* style, const std::uint8_t* data,
                            std::uint64_t len, double x) {
    if (!face_ready(p)) return len;
    const std::uint64_t n = text_shape(p, style, data, len);
    // When no slot passes x the index is n, whose stored offset is the text length, so both paths
    // answer len.
    if (n > 0) return text_shaped_offset(p, text_shaped_index_at(p, style, 0, n, x));
    return text_index_at_simple(p, style, data, len, x);
}

double text_ellipsis_width(const Painter* p, const TextStyle* style) {
    return 2.0 * text_advance_px(p, style, '.', '.') + text_advance_px(p, style, '.', 0);
}

std::uint64_t text_fit_ellipsis(Painter* p, const TextStyle* style, const std::uint8_t* data,
                                std::uint64_t len, bool* cut, double width) {
    *cut = false;
    if (!face_ready(p)) return len;
    if (len == 0) return 0;
    if (width >= text_measure(p, style, data, len)) return len;
    *cut = true;
    const double e = text_ellipsis_width(p, style);
    // Not even the dots fit: no bytes are kept, yet *cut stays true.
    if (e > width) return 0;
    // The dots' width is reserved first. With width 100 and dots of 12, the kept bytes end before
    // the first character whose right edge passes 88.
    return text_index_at(p, style, data, len, width - e);
}

const LineBreakTable* linebreak_shared() {
    if (!g_breaks.built) {
        g_breaks.built = true;
        g_breaks.table = linebreak_create();
    }
    return g_breaks.table;
}

// Going back byte by byte cannot split a character, since all bytes of a multi-byte UTF-8 sequence
// are 0x80 or above. A tab (0x09) is kept.
std::uint64_t text_trim_end(const std::uint8_t* data, std::uint64_t len) {
    while (len > 0) {
        const std::uint8_t b = data[len - 1];
        if (b != 0x20 && (b < 0x0A || b > 0x0D)) break;
        --len;
    }
    return len;
}

bool text_all_spaces(const std::uint8_t* data, std::uint64_t len) {
    for (std::uint64_t i = 0; i < len; ++i)
        if (data[i] != 0x20) return false;
    return true;
}

std::uint64_t text_wrap_line(Painter* p, const TextStyle* style, const std::uint8_t* data,
                             std::uint64_t len, std::uint64_t* consumed, double width) {
    *consumed = len;
    if (!face_ready(p)) return len;
    if (len == 0) return 0;
    const std::uint64_t n = text_shape(p, style, data, len);
    if (n > 0) {
        // Two slots come back: end closes the drawn part and next opens the following line. They
        // differ when a space between them is dropped.
        std::uint64_t next = n;
        const std::uint64_t end = text_shaped_wrap_line(p, style, 0, n, &next, width);
        *consumed = text_shaped_offset(p, next);
        return text_shaped_offset(p, end);
    }
    return text_wrap_line_unshaped(p, style, data, len, consumed, width);
}

bool text_parts_unshaped(std::uint64_t len) {
    return len <= TEXT_ARENA_CPS;  // never more characters than bytes
}

// Adds advances while remembering the latest break opportunity, and goes back to it when a visible
// character overflows.
std::uint64_t text_wrap_line_unshaped(Painter* p, const TextStyle* style, const std::uint8_t* data,
                                      std::uint64_t len, std::uint64_t* consumed, double width) {
    *consumed = len;
    if (!face_ready(p)) return len;
    if (len == 0) return 0;
    const LineBreakTable* table = linebreak_shared();
    std::uint64_t m = len;
    if (m > TEXT_WRAP_ANALYSE_MAX) {
        // Reading data[m] is within the text because m is below len here. Stepping back over
        // continuation bytes keeps the analysed part from ending inside a character.
        m = TEXT_WRAP_ANALYSE_MAX;
        while (m > 0 && (data[m] & 0xC0) == 0x80) --m;
    }
    const std::uint8_t* actions = nullptr;
    if (table != nullptr) {
        linebreak_analyse(table, data, m, g_actions);
        actions = g_actions;
    }
    double total = 0.0;
    std::uint64_t last = 0;
    CharWalk it(data, len);
    for (bool first = true; it.step(first); first = false) {
        const std::uint64_t at = it.pos;
        if (actions != nullptr) {
            // Actions exist only below m; past it no new opportunity is recorded and the last one
            // found stays in force.
            if (at > 0 && at < m && actions[at] != LB_NO_BREAK) {
                // A break with only blanks before it is passed over, as it would leave nothing to
                // draw on the line.
                const std::uint64_t trimmed = text_trim_end(data, at);
                if (trimmed > 0) {
                    last = at;
                    if (actions[at] == LB_REQUIRED) {
                        *consumed = at;
                        return trimmed;
                    }
                }
            }
        } else if (it.cp == 0x20 && at > 0) {
            // Without a table the only opportunity is just after a space that does not open the
            // text.
            last = at + it.n;
        }
        const double a = text_advance_px(p, style, it.cp, it.next);
        // Spaces may hang over the edge, since they are trimmed from the line. With 10 px
        // characters and width 30, "ab cd" overflows at c: last is 3, so 2 bytes are drawn and 3
        // consumed.
        if (it.cp != 0x20 && total + a > width) {
            if (last > 0) {
                *consumed = last;
                return text_trim_end(data, last);
            }
            // With no opportunity the line is cut before the overflowing character. If that is the
            // first one it is taken anyway, so the caller moves forward.
            if (at > 0) {
                *consumed = at;
                return at;
            }
            *consumed = it.n;
            return it.n;
        }
        total += a;
    }
    *consumed = len;
    return len;
}

std::uint64_t text_count_lines(Painter* p, const TextStyle* style, const std::uint8_t* data,
                               std::uint64_t len, double width, std::uint64_t max_lines) {
    // The negated comparison also turns away a NaN width.
    if (len == 0 || !(width > 0.0)) return 0;
    const std::uint64_t n = text_shape(p, style, data, len);
    if (n > 0)
        return text_shaped_draw_wrapped(p, style, 0, n, 0, max_lines, 0.0, 0.0, width, 0.0, false);
    // Decided once for the whole text: a short declined text need not be offered again for each
    // line, while a longer one may have a tail that does shape.
    const bool plain = text_parts_unshaped(len);
    std::uint64_t pos = 0, lines = 0;
    while (pos < len && lines < max_lines) {
        // Trailing spaces make no line of their own.
        if (text_all_spaces(data + pos, len - pos)) break;
        std::uint64_t used = len - pos;
        if (plain)
            text_wrap_line_unshaped(p, style, data + pos, len - pos, &used, width);
        else
            text_wrap_line(p, style, data + pos, len - pos, &used, width);
        // Keeps pos growing, so the loop ends.
        if (used == 0) used = 1;
        ++lines;
        pos += used;
    }
    return lines;
}

double text_measure_sized(Painter* p, const std::uint8_t* data, std::uint64_t len, double size) {
    TextStyle s;
    text_style_init(&s, size);
    return text_measure(p, &s, data, len);
}

std::uint64_t text_index_at_sized(Painter* p, const std::uint8_t* data, std::uint64_t len,
                                  double size, double x) {
    TextStyle s;
    text_style_init(&s, size);
    return text_index_at(p, &s, data, len, x);
}

double text_ascent_px(const Painter* p, double size) {
    return font_face_ascent_px(face_of(p), size);
}

double text_descent_px(const Painter* p, double size) {
    return font_face_descent_px(face_of(p), size);
}

double text_baseline_centred(const Painter* p, double y, double h, double size) {
    // With y 10, h 20, ascent 12 and descent 4 the sum is 24.5 and the baseline 24.
    const double v = y + (h + text_ascent_px(p, size) - text_descent_px(p, size)) / 2.0 + 0.5;
    return static_cast<double>(num_f64_to_i64(v));
}
