/*
 * Decodes one code point per call, picking the form from the lead byte, so a caller walks a text
 * by adding *n to i.
 */
#include "lib/glim/canvas/utf8.h"

// Does no bounds check; i must be inside the text.
std::uint32_t utf8_byte_at(const std::uint8_t* text, std::uint64_t i) {
    return text[i];
}

std::uint32_t utf8_decode_at(const std::uint8_t* text, std::uint64_t len, std::uint64_t i,
                             std::uint64_t* n) {
    if (i >= len) {
        *n = 1;
        return 0;
    }
    const std::uint32_t b = text[i];
    if (b < 0x80) {
        *n = 1;
        return b;
    }
    if (b >= 0xF0 && i + 3 < len) {
        *n = 4;
        return (b & 0x07) << 18 | (text[i + 1] & 0x3Fu) << 12 | (text[i + 2] & 0x3Fu) << 6 |
               (text[i + 3] & 0x3Fu);
    }
    // The bytes E2 82 AC give 0x2000 + 0x80 + 0x2C = 0x20AC.
    if (b >= 0xE0 && i + 2 < len) {
        *n = 3;
        return (b & 0x0F) << 12 | (text[i + 1] & 0x3Fu) << 6 | (text[i + 2] & 0x3Fu);
    }
    if (b >= 0xC0 && i + 1 < len) {
        *n = 2;
        return (b & 0x1F) << 6 | (text[i + 1] & 0x3Fu);
    }
    *n = 1;
    return b;
}
