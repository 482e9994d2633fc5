// Writing or checking a generated file, for the generators in tools/: with check set the
// file must hold exactly the generator's bytes, else it is written.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace generated {

inline bool read_file(const std::string& path, std::vector<unsigned char>* out) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return false;
    unsigned char buf[4096];
    size_t n;
    out->clear();
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out->insert(out->end(), buf, buf + n);
    std::fclose(f);
    return true;
}

// True when the file matches (check) or was written in full; otherwise says why on stderr
// under the tool's name.
inline bool write_or_check(const char* tool, const std::string& path,
                           const std::vector<unsigned char>& bytes, bool check) {
    if (check) {
        std::vector<unsigned char> have;
        if (read_file(path, &have) && have == bytes) return true;
        std::fprintf(stderr, "%s: %s differs from the generator's output\n", tool, path.c_str());
        return false;
    }
    FILE* f = std::fopen(path.c_str(), "wb");
    bool ok = f != nullptr && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    if (f != nullptr && std::fclose(f) != 0) ok = false;
    if (!ok) std::fprintf(stderr, "%s: cannot write %s\n", tool, path.c_str());
    return ok;
}

// Parses "[--check] <root>"; false (usage printed) when the root is missing.
inline bool parse_args(const char* tool, int argc, char** argv, bool* check, std::string* root) {
    int a = 1;
    *check = a < argc && std::string(argv[a]) == "--check";
    if (*check) ++a;
    if (a >= argc) {
        std::fprintf(stderr, "usage: %s [--check] <root>\n", tool);
        return false;
    }
    *root = argv[a];
    return true;
}

}  // namespace generated
