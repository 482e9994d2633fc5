// The generated line-break range table (linebreak_table.cpp, written by
// tools/unicode/gen_tables.mjs). Only linebreak_fill reads it.
#pragma once

#include <cstdint>

constexpr std::uint64_t LINEBREAK_TABLE_ENTRIES = 2053;
extern const std::uint64_t LINEBREAK_TABLE[LINEBREAK_TABLE_ENTRIES];
