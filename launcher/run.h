// The program's entry and its control flow: start-up in a fixed order, then the main
// loop that owns the process. Each pass polls the standby result and the power key,
// runs one toolkit step and acts on its result, handles Escape and the Up and Down
// keys, hides the window when it lost the focus, re-places it after a screen or head
// change, opens it again when the system gives it the focus, and searches again when
// the search text changed.
#pragma once

#include <cstdint>

#include "platform/args.h"

constexpr std::uint64_t RUN_MAX_PASSES = 1000000000000u;
constexpr std::uint64_t RUN_GRACE_TICKS = 30;
constexpr std::uint64_t RUN_SETTLE_TICKS = 40;
constexpr std::uint64_t RUN_WINDOW_ROLE = 4;
constexpr char RUN_OWN_START[] = "/apps/launcher.bdl/start";

// Runs launcher_run with the argument block the runtime placed; answers its result.
std::uint64_t launcher_main();
// Start-up and main loop: 0 after the loop ends, 1 when no window can be made.
std::uint64_t launcher_run(const plat::ArgBlock* args) noexcept;

// Internal operations, declared for tests and benchmarks: the start-up up to the loop
// (1 when no window can be made, else 0) and one pass of the loop.
std::uint64_t launcher_startup(const plat::ArgBlock* args) noexcept;
void launcher_pass() noexcept;
