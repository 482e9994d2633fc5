// A stand-in for the start module's launcher_exec: records what it was asked to start.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace exec_fake {

struct Call {
    std::string path;
    bool has_argv;
    std::uint64_t count;
};
extern std::vector<Call> calls;
extern std::int64_t result;

}  // namespace exec_fake
