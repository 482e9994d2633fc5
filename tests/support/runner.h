// Whole-program runs: the launcher binary (KELVRA_LAUNCHER, set by ctest) as a child
// with its own system root, script and output folder, and readers for what it left.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/fixture.h"

namespace ktest {

struct RunOptions {
    std::string root;               // host path of the system root ("" leaves it unset)
    std::string script;             // script text ("" for none)
    std::string sim;                // KELVRA_SIM file content ("" for none)
    std::vector<std::string> args;  // command-line words
    std::vector<std::pair<std::string, std::string>> env;  // further variables
    std::string program;                                   // binary to run; "" = the launcher
    int timeout_s = 120;
};

struct RunResult {
    int status = -1;  // exit status; -1 when ended by a signal or the timeout
    bool timed_out = false;
    std::string out_dir;            // KELVRA_OUT of the run
    std::string out, err;           // what the child wrote to its stdout and stderr
    std::shared_ptr<TempDir> keep;  // owns out_dir and the script

    bool has(const std::string& name) const;
    std::string file(const std::string& name) const;
    std::vector<std::string> lines(const std::string& name) const;
};

std::string launcher_path();
// A file at a Kelvra path inside a host system root: its bytes, or "<missing>".
std::string root_file(const std::string& root, const std::string& kpath);
RunResult run_program(const RunOptions& opt);

// The value of a top-level field in one JSON line: the number as text, or the string
// without quotes and with simple escapes undone; "" when absent.
std::string json_field(const std::string& line, const std::string& key);

// Reads a PNG written by the simulated kernel (stored deflate blocks only) into
// 0x00RRGGBB pixels.
bool png_read(const std::string& path, std::uint32_t* w, std::uint32_t* h,
              std::vector<std::uint32_t>* px);

}  // namespace ktest
