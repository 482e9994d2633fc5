// Strict UTF-8 decoding for line breaking: any malformed, overlong, truncated or
// out-of-range sequence gives U+FFFD of length 1.
#pragma once

#include <cstdint>

constexpr std::uint32_t UTF8_REPLACEMENT = 0xFFFD;

// Decodes the character at pos (pos < len); *out_len receives its byte length.
std::uint32_t utf8_decode_strict(const std::uint8_t* data, std::uint64_t len, std::uint64_t pos,
                                 std::uint32_t* out_len);
