// Line-break opportunities of UTF-8 text by the Unicode Line Breaking Algorithm
// (Unicode 15.0 classes and rules, without dictionary breaking for SA scripts). The
// range table is built once per process and never changes afterwards.
#pragma once

#include <cstdint>

// Line-break classes (6 bits).
constexpr std::uint8_t LB_AL = 0, LB_BA = 1, LB_BB = 2, LB_BK = 3, LB_CB = 4, LB_CL = 5, LB_CM = 6,
                       LB_CP = 7, LB_CR = 8, LB_EB = 9, LB_EM = 10, LB_EX = 11, LB_GL = 12,
                       LB_H2 = 13, LB_H3 = 14, LB_HL = 15, LB_HY = 16, LB_ID = 17, LB_IN = 18,
                       LB_IS = 19, LB_JL = 20, LB_JT = 21, LB_JV = 22, LB_LF = 23, LB_NL = 24,
                       LB_NS = 25, LB_NU = 26, LB_OP = 27, LB_PO = 28, LB_PR = 29, LB_QU = 30,
                       LB_RI = 31, LB_SP = 32, LB_SY = 33, LB_WJ = 34, LB_ZW = 35, LB_ZWJ = 36,
                       LB_B2 = 37;
constexpr std::uint8_t LB_NONE = 255;     // before the first character, after the last
constexpr std::uint8_t LB_WIDE = 1 << 6;  // in a class byte: East_Asian_Width F, W or H
constexpr std::uint8_t LB_PICT = 1 << 7;  // in a class byte: unassigned Extended_Pictographic

// Break actions, one per byte position.
constexpr std::uint8_t LB_NO_BREAK = 0, LB_ALLOWED = 1, LB_REQUIRED = 2;

constexpr std::uint64_t LINEBREAK_ENTRIES = 2053;

// Sorted disjoint ranges: first | last << 21 | class << 42 | wide << 48 | pict << 49.
// A code point in no range is AL without flags.
struct LineBreakTable {
    std::uint64_t entries[LINEBREAK_ENTRIES];
};

// A new filled table from the page allocator, or null.
LineBreakTable* linebreak_create();
void linebreak_fill(LineBreakTable* table);
// Stores one entry; an index outside the table does nothing.
void linebreak_store(LineBreakTable* table, std::uint64_t index, std::uint64_t entry);

// Class byte: class | wide << 6 | pictographic << 7; 0 for a null table or no range.
std::uint8_t linebreak_lookup(const LineBreakTable* table, std::uint32_t cp);
std::uint8_t linebreak_class(const LineBreakTable* table, std::uint32_t cp);

bool linebreak_is_hard(std::uint8_t cls);    // BK, CR, LF, NL
bool linebreak_is_alpha(std::uint8_t cls);   // AL, HL
bool linebreak_is_hangul(std::uint8_t cls);  // JL, JV, JT, H2, H3

// The pair rules LB8 to LB31: 0 no break, 1 break allowed between b and a.
std::uint8_t linebreak_pair(std::uint8_t b, std::uint8_t a, std::uint8_t before_spaces,
                            std::uint8_t before_prev, std::uint32_t ri_count,
                            std::uint32_t number_state, std::uint8_t next, bool prev_wide,
                            bool cur_wide, bool prev_pict);

// Class of the first character at or after pos that is not CM or ZWJ; LB_NONE when none.
std::uint8_t linebreak_peek_class(const LineBreakTable* table, const std::uint8_t* data,
                                  std::uint64_t len, std::uint64_t pos);

// Fills actions[0..len]: 0 no break before that byte, 1 allowed, 2 required.
void linebreak_analyse(const LineBreakTable* table, const std::uint8_t* data, std::uint64_t len,
                       std::uint8_t* actions);
