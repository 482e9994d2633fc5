// A fixture system root for the launcher's data modules: a fresh temporary directory
// installed as the simulated kernel's root, with helpers to write and read its files.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/args.h"
#include "platform/sim/sim.h"

namespace fixture {

class Root {
  public:
    // Makes an empty root and installs the simulated kernel on it; every launcher
    // module is put back to its initial state.
    explicit Root(plat::sim::Config cfg = {});
    ~Root();
    Root(const Root&) = delete;
    Root& operator=(const Root&) = delete;

    plat::sim::Kernel& kernel() { return *kernel_; }
    const std::string& dir() const { return dir_; }
    std::string host(const std::string& kelvra_path) const { return dir_ + kelvra_path; }

    // Writes a file (parent folders made as needed).
    void put(const std::string& kelvra_path, const std::string& bytes);
    void put_bytes(const std::string& kelvra_path, const std::vector<unsigned char>& bytes);
    void mkdir(const std::string& kelvra_path);
    void mkfifo(const std::string& kelvra_path);
    bool exists(const std::string& kelvra_path) const;
    // The file's bytes; "<missing>" when it does not exist.
    std::string get(const std::string& kelvra_path) const;
    // A bundle /apps/<bundle>/ with an INFO file.
    void bundle(const std::string& bundle, const std::string& info);

  private:
    std::string dir_;
    plat::sim::Kernel* kernel_ = nullptr;
};

// Puts every launcher module back to its initial state.
void reset_modules();

// An argument block built from words (word 0 is the program's path).
class Args {
  public:
    explicit Args(std::vector<std::string> words);
    const plat::ArgBlock* block() const {
        return reinterpret_cast<const plat::ArgBlock*>(mem_.data());
    }

  private:
    std::vector<std::string> words_;
    std::vector<std::uint64_t> mem_;
};

// A symbol record: "ZYMB", width, height, then `pixel_bytes` bytes of pixels (each
// pixel byte set to `fill`).
std::vector<unsigned char> symbol(std::uint32_t w, std::uint32_t h, std::size_t pixel_bytes,
                                  unsigned char fill = 0x80);

// Runs fn with standard output captured; answers what was written.
template <class Fn>
std::string capture_stdout(Fn fn) {
    testing::internal::CaptureStdout();
    fn();
    return testing::internal::GetCapturedStdout();
}

}  // namespace fixture
