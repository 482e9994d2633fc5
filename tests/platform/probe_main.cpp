// A small program on the runtime entry, for tests of the runtime itself: it reports
// its argument block and the system-call guard, makes the power calls the launcher
// makes, and ends through main or through exit; "spin" makes it loop on kernel calls
// without ever letting the clock move, as a reader of an endless file would.
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/args.h"
#include "platform/fs.h"
#include "platform/power.h"
#include "platform/process.h"
#include "platform/sim/sim.h"

namespace {

void say(const std::string& s) {
    plat::sys_write(plat::FD_STDOUT, s.data(), s.size());
}

std::string guard_mode() {
    // Read on the host side (the probe is not product code): Seccomp: 2 = filter.
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (f == nullptr) return "?";
    char line[256];
    std::string mode = "?";
    while (std::fgets(line, sizeof line, f) != nullptr) {
        if (std::strncmp(line, "Seccomp:", 8) == 0) mode = std::string(line + 8).substr(1, 1);
    }
    std::fclose(f);
    return mode;
}

}  // namespace

int main(int argc, char** argv) {
    if (!plat::sim::boot(argc, argv)) return 1;
    const plat::ArgBlock* b = plat::arg_block();
    char addr[32];
    std::snprintf(addr, sizeof addr, "%p", static_cast<const void*>(b));
    say(std::string("args at ") + addr + " count " + std::to_string(plat::arg_count(b)) + "\n");
    for (std::uint64_t i = 0; i <= plat::arg_count(b); ++i) {
        const char* w = plat::arg_word(b, i);
        say("word " + std::to_string(i) + " " + (w ? w : "(null)") + "\n");
    }
    say("guard " + guard_mode() + "\n");
    bool power = false, exit_early = false, spin = false;
    for (int i = 1; i < argc; ++i) {
        power = power || std::strcmp(argv[i], "power") == 0;
        exit_early = exit_early || std::strcmp(argv[i], "exit7") == 0;
        spin = spin || std::strcmp(argv[i], "spin") == 0;
    }
    if (spin) {
        for (;;) plat::sys_getpid();
    }
    if (power) {
        plat::sys_sync();
        say("reboot " + std::to_string(plat::sys_reboot(plat::REBOOT_CMD_RESTART)) + "\n");
        say("reboot " + std::to_string(plat::sys_reboot(plat::REBOOT_CMD_POWER_OFF)) + "\n");
        say("still running\n");
    }
    if (exit_early) plat::sys_exit(7);
    return plat::sim::finish(0);
}
