// Shared set-up of the launcher readers' fuzz targets: one fixture root per process,
// installed in the simulated kernel, and a file writer for the input under test.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/sim/sim.h"

#define FUZZ_CHECK(cond)                                                                        \
    do {                                                                                        \
        if (!(cond)) {                                                                          \
            std::fprintf(stderr, "fuzz check failed: %s (%s:%d)\n", #cond, __FILE__, __LINE__); \
            std::abort();                                                                       \
        }                                                                                       \
    } while (0)

namespace fuzz {

inline std::string& root_dir() {
    static std::string dir;
    return dir;
}

inline plat::sim::Kernel& kernel() {
    return *plat::sim::Kernel::current();
}

// Makes the root and installs the kernel on the first call.
inline void setup() {
    if (!root_dir().empty()) return;
    std::string tmpl = (std::filesystem::temp_directory_path() / "kelvra-fuzz-XXXXXX").string();
    if (::mkdtemp(tmpl.data()) == nullptr) std::abort();
    root_dir() = tmpl;
    std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(root_dir(), ec);
    });
    plat::sim::Config cfg;
    cfg.root = root_dir();
    plat::sim::Kernel::install(cfg);
}

inline void put(const std::string& kelvra_path, const std::uint8_t* data, std::size_t size) {
    const std::filesystem::path p = root_dir() + kelvra_path;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}
inline void put(const std::string& kelvra_path, const std::string& s) {
    put(kelvra_path, reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
}
inline std::string get(const std::string& kelvra_path) {
    std::ifstream in(root_dir() + kelvra_path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every reader closes what it opened; the kernel's records of this input are dropped, so
// a long run stays flat.
inline void check_no_open_files() {
    FUZZ_CHECK(kernel().open_fds().empty());
    kernel().clear_records();
}

}  // namespace fuzz
