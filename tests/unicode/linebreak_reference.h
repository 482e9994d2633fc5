// Plain reference implementation of the line-break analysis for differential tests.
#pragma once

#include "lib/glim/unicode/linebreak.h"

void ref_linebreak_analyse(const LineBreakTable* table, const std::uint8_t* data, std::uint64_t len,
                           std::uint8_t* actions);
