// Runtime entry of the start menu.
#include <cstdint>

#include "platform/sim/sim.h"

std::uint64_t launcher_main();

int main(int argc, char** argv) {
    if (!plat::sim::boot(argc, argv)) return 1;
    return plat::sim::finish(launcher_main());
}
