// Fuzz target: the theme-file line parser over every file type, and the value parsers.
#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "lib/wlib/theme.h"
#include "lib/wlib/theme_conf.h"

// The first byte picks the file type and the rest is the text, so an empty input is dropped.
// Palette, metrics and conf go back to defaults first, so the range checks judge what this input
// set.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::uint64_t type = data[0] % 6;  // includes one unknown type
    const char* text = reinterpret_cast<const char*>(data + 1);
    const std::uint64_t len = size - 1;
    theme_palette_defaults();
    theme_metric_defaults();
    theme_conf_reset();
    theme_conf_parse(text, len, type);
    // Whatever was accepted stays inside the documented ranges.
    const ThemeConf* conf = theme_conf();
    if (conf->light_start > 1439 || conf->dark_start > 1439 || conf->radius > 24 ||
        conf->mode > 2 || conf->transparency > 2)
        __builtin_trap();
    // The scan stops at THEME_NAME_CAP, so a name without a terminator is caught and not read past
    // its end. A reset leaves names empty, so theme_name_ok has to accept length 0.
    for (const char* name : {conf->scheme, conf->dark_scheme, conf->shape}) {
        std::uint64_t n = 0;
        while (n < THEME_NAME_CAP && name[n] != '\0') ++n;
        if (n == THEME_NAME_CAP || !theme_name_ok(name, n)) __builtin_trap();
    }
    if (theme_value(23) < 10 || theme_value(23) > 32 || theme_value(0) > 24) __builtin_trap();
    // THEME_BAD is ruled out first because it marks failure; 4294967294 is the largest number that
    // may come back.
    if (theme_parse_uint(text, len) != THEME_BAD && theme_parse_uint(text, len) >= 0xFFFFFFFFu)
        __builtin_trap();
    const std::uint64_t m = theme_parse_hhmm(text, len);
    if (m != THEME_BAD && m > 1439) __builtin_trap();
    const std::uint64_t c = theme_parse_colour(text, len);
    if (c != THEME_BAD && c > 0xFFFFFF) __builtin_trap();
    return 0;
}
