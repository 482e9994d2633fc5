// Strict UTF-8 decoding for line breaking: any malformed, overlong, truncated or
// out-of-range sequence gives U+FFFD of length 1.
#pragma once

#include <cstdint>

constexpr std::uint32_t UTF8_REPLACEMENT = 0xFFFD;

// Decodes the character at pos; *out_len receives its byte length. A position at or past
// the end gives U+FFFD of length 1.
inline std::uint32_t utf8_decode_strict(const std::uint8_t* data, std::uint64_t len,
                                        std::uint64_t pos, std::uint32_t* out_len) {
    *out_len = 1;
    if (pos >= len) return UTF8_REPLACEMENT;
    const std::uint8_t b = data[pos];
    if (b < 0x80) return b;
    std::uint32_t bytes, cp, min;
    if (b >= 0xC2 && b <= 0xDF) {
        bytes = 2, cp = b & 0x1F, min = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
        bytes = 3, cp = b & 0x0F, min = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
        bytes = 4, cp = b & 0x07, min = 0x10000;
    } else {
        return UTF8_REPLACEMENT;
    }
    if (pos + bytes - 1 >= len) return UTF8_REPLACEMENT;
    for (std::uint32_t k = 1; k < bytes; ++k) {
        const std::uint8_t c = data[pos + k];
        if ((c & 0xC0) != 0x80) return UTF8_REPLACEMENT;
        cp = (cp << 6) | (c & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return UTF8_REPLACEMENT;
    *out_len = bytes;
    return cp;
}
