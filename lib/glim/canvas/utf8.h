// Lenient UTF-8 reading for measuring and drawing: continuation bytes are not checked,
// and a lead byte without enough bytes for its form falls back to a shorter form.
#pragma once

#include <cstdint>

// The byte at index i, 0..255.
std::uint32_t utf8_byte_at(const std::uint8_t* text, std::uint64_t i);
// One code point at byte i; *n gets its byte count. At or past the end of the text it
// answers 0 with *n = 1 and reads nothing.
std::uint32_t utf8_decode_at(const std::uint8_t* text, std::uint64_t len, std::uint64_t i,
                             std::uint64_t* n);
