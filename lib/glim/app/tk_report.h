// The text layout report: a machine-readable account on standard output of where the
// toolkit put every piece of text ("wlib: texts", "wlib: text" and "wlib: text2" lines),
// read by an automated layout checker. Written only while wlib's caret does not blink.
// Also the line builder the toolkit's other log lines use.
#pragma once

#include <cstdint>

// Literal pieces are appended while pos < 300; text bytes while pos + 2 < 318, so a
// report line is at most 317 bytes with its newline. Digits may run past 300.
constexpr std::uint64_t TK_LINE_LITERAL_LIMIT = 300;
constexpr std::uint64_t TK_LINE_MAX = 317;
constexpr std::uint64_t TK_LINE_CAP = 352;

bool tk_report_enabled();
void tk_text_report();
void tk_table_report(std::uint64_t x, std::uint64_t baseline, std::uint32_t fg, std::uint32_t bg,
                     std::uint64_t size_px, const char* text);
std::uint64_t tk_line_append(char* buffer, std::uint64_t pos, const char* literal);
std::uint64_t tk_line_append_dec(char* buffer, std::uint64_t pos, std::uint64_t value);
// Appends bytes of a text one by one while pos + 2 < 318.
std::uint64_t tk_line_append_text(char* buffer, std::uint64_t pos, const char* text,
                                  std::uint64_t n);
// Ends the line with '\n' and writes it to standard output, retrying short writes.
void tk_line_write(char* buffer, std::uint64_t pos);
// The wlib widget kind a UI kind is reported as.
std::uint64_t tk_report_kind(std::int32_t ui_kind);
// The screen position of the app window's client area, as the report gives it.
void tk_report_origin(std::uint64_t* ax, std::uint64_t* ay);
