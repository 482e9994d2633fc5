// Stands in for the real-window tests where they could not be built, so the run says why
// they did not run.
#include <gtest/gtest.h>

TEST(SdlWindow, NotBuilt) {
    GTEST_SKIP() << KELVRA_SDL_SKIP_REASON;
}
