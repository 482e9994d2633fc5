/*
 * Launches nothing: launcher_exec appends each request to calls and answers result, both open to
 * the tests.
 */
#include "tests/launcher/exec_fake.h"

#include "launcher/start.h"

namespace exec_fake {
std::vector<Call> calls;
std::int64_t result = 4242;
}  // namespace exec_fake

std::int64_t launcher_exec(const char* path, const char* const* argv,
                           std::uint64_t count) noexcept {
    // The path is copied; of argv only its presence is kept.
    exec_fake::calls.push_back({path, argv != nullptr, count});
    return exec_fake::result;
}
