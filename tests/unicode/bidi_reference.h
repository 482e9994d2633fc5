// Plain reference implementation of the bidi algorithm for differential tests. It
// works on the same BidiRun record and scratch layout as the product code.
#pragma once

#include "lib/glim/unicode/bidi.h"

void ref_match_isolates(BidiRun* run, std::uint64_t start, std::uint64_t end);
void ref_explicit(BidiRun* run, std::uint64_t start, std::uint64_t end, std::uint8_t para);
void ref_brackets(BidiRun* run, std::uint64_t m, std::uint8_t embedding, std::uint8_t sos);
void ref_resolve_sequence(BidiRun* run, std::uint64_t m, std::uint64_t start, std::uint64_t end,
                          std::uint8_t para);
void ref_resolve_runs(BidiRun* run, std::uint64_t start, std::uint64_t end, std::uint8_t para);
std::uint32_t ref_resolve_paragraphs(BidiRun* run, std::uint32_t mode);
void ref_line_levels(const BidiRun* run, std::uint64_t start, std::uint64_t end, std::uint8_t* out);
void ref_reorder(const std::uint8_t* levels, std::uint64_t n, std::uint32_t* order);
