// Program entry of the start menu.
#include <cstdint>

std::uint64_t launcher_main() { return 0; }
