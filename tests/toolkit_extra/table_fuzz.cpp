// Fuzz target: the text table's cell lookup and its keys on arbitrary input. The first
// bytes choose the column count (also outside 1..6 before the clamp), a starting
// selection and a key sequence; the rest is the table's text. Every cell is at most 198
// bytes without a tab or newline, and after every key the selection is a row of the
// table or the invalid one it started as.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "lib/glim/app/tk.h"
#include "lib/glim/app/tk_field.h"
#include "lib/glim/app/tk_peers.h"
#include "lib/glim/app/tk_table.h"

namespace {

constexpr std::uint64_t KEYS[] = {TK_KEY_UP,   TK_KEY_DOWN, TK_KEY_HOME, TK_KEY_END,
                                  263,         264,         TK_KEY_ENTER, TK_KEY_LEFT};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t n) {
    if (n < 4) return 0;
    tk_reset();
    const std::string text(reinterpret_cast<const char*>(data + 4), n - 4);
    TkTables& tb = tk_state()->tables;
    tb.count = 1;
    TkTable& t = tb.table[0];
    t.id = 9;
    t.node = -1;
    t.text = text.c_str();
    t.no_header_line = data[0] & 1;
    std::uint64_t rows = 0;
    for (char c : text) rows += c == '\n';
    t.rows = rows;
    t.columns = data[0] >> 1 & 7;
    t.selected = data[1] == 0xFF ? TK_TABLE_NO_ROW : data[1];
    const std::uint64_t start = t.selected;
    for (std::int64_t r = -1; r <= static_cast<std::int64_t>(rows); ++r)
        for (std::uint64_t c = 0; c < 8; ++c) {
            const char* cell = tk_table_cell(0, r, c);
            const std::size_t len = std::strlen(cell);
            if (len > TK_TABLE_CELL_MAX || std::strpbrk(cell, "\t\n") != nullptr) std::abort();
        }
    for (int i = 0; i < 8; ++i) {
        const std::uint64_t key = KEYS[(data[2] >> (i % 4 * 2) ^ data[3] >> i) & 7];
        const std::int64_t r = tk_table_key(0, key);
        if (r != 0 && (key != TK_KEY_ENTER || r != 9)) std::abort();
        if (t.selected != start && t.selected >= rows) std::abort();
    }
    return 0;
}
