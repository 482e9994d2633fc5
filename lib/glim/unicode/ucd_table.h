// The generated Unicode 17.0 property block image (ucd_table.cpp, written by
// tools/unicode/gen_tables.mjs). Only ucd_fill reads it.
#pragma once

#include <cstdint>

constexpr std::uint64_t UCD_TABLE_WORDS = 2228;
extern const std::uint64_t UCD_TABLE[UCD_TABLE_WORDS];
