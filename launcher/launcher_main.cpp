// Program entry of the start menu: the launcher runs with the argument block the kernel
// placed before the program started.
#include "launcher/run.h"
#include "platform/args.h"

std::uint64_t launcher_main() {
    return launcher_run(plat::arg_block());
}
