// Forgets the process state of wlib and of the modules under it (fonts, display, theme,
// theme configuration, time zone), so that the next test starts as a fresh process would.
#pragma once

#include "lib/glim/text/font_files.h"
#include "lib/wlib/display.h"
#include "lib/wlib/theme.h"
#include "lib/wlib/theme_conf.h"
#include "lib/wlib/tz.h"
#include "lib/wlib/wlib.h"

inline void wlib_forget_all() {
    wlib_reset_state();
    font_system_reset();
    display_reset_state();
    theme_reset_state();
    theme_conf_reset_state();
    tz_reset_state();
}
