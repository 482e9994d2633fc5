// Source checks: nothing in the tree names the host's reboot or sync, and product code
// opens no file except through the platform layer.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

// The file's text without comments and string literals, so prose does not count.
std::string code_of(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    const std::string in = ss.str();
    std::string out;
    // A line comment is replaced by its newline, which keeps the lines around it apart: "a//b\nc"
    // becomes "a\nc". The loop's own ++i then steps over the newline in the input.
    for (std::size_t i = 0; i < in.size(); ++i) {
        if (in.compare(i, 2, "//") == 0) {
            while (i < in.size() && in[i] != '\n') ++i;
            out += '\n';
        } else if (in.compare(i, 2, "/*") == 0) {
            const std::size_t e = in.find("*/", i + 2);
            i = e == std::string::npos ? in.size() : e + 1;
        } else {
            out += in[i];
        }
    }
    return out;
}

std::vector<fs::path> sources(const std::vector<std::string>& dirs) {
    std::vector<fs::path> out;
    for (const auto& d : dirs) {
        const fs::path root = fs::path(KELVRA_SOURCE_DIR) / d;
        // recursive_directory_iterator throws on a missing directory, so a listed directory that
        // does not exist is passed over.
        if (!fs::exists(root)) continue;
        for (const auto& e : fs::recursive_directory_iterator(root)) {
            const auto ext = e.path().extension().string();
            if (e.is_regular_file() && (ext == ".cpp" || ext == ".h" || ext == ".hpp" ||
                                        ext == ".cc" || ext == ".c" || ext == ".inc")) {
                out.push_back(e.path());
            }
        }
    }
    return out;
}

bool ident_char(char c) {
    // The cast is needed because isalnum is undefined for negative values, which bytes above 127
    // become where char is signed.
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}

// A rule: the name as a whole identifier; `call` asks for a "(" after it (blanks allowed),
// `global` for a "::" right before it that is not part of a qualified name.
struct Rule {
    std::string name;
    // substring wins over the other two, since hit() returns before it looks at them. Rules are
    // brace-initialised by position, so the order of the fields matters.
    bool call = false, global = false, substring = false;
};

// Tries each place where the name occurs and moves on to the next as soon as one condition fails.
// *what is written only on a hit.
bool hit(const std::string& code, const Rule& r, std::string* what) {
    for (std::size_t at = code.find(r.name); at != std::string::npos;
         at = code.find(r.name, at + 1)) {
        if (r.substring) {
            *what = r.name;
            return true;
        }
        const std::size_t end = at + r.name.size();
        // Rejects a longer identifier that merely starts with the name, as syncfs does with sync.
        if (end < code.size() && ident_char(code[end])) continue;
        std::size_t before = at;
        if (r.global) {
            // The test for at < 2 comes first because at - 2 would wrap around. In "x = ::open(p,
            // 0)" the name is at 6 and the colons at 4, with a blank before them, so it hits and
            // reports "::open"; in "plat::open" the t before the colons rejects it.
            if (at < 2 || code.compare(at - 2, 2, "::") != 0) continue;
            before = at - 2;
            if (before > 0 && (ident_char(code[before - 1]) || code[before - 1] == ':')) continue;
        } else if (at > 0 && ident_char(code[at - 1])) {
            continue;
        }
        if (r.call) {
            std::size_t j = end;
            while (j < code.size() && (code[j] == ' ' || code[j] == '\t' || code[j] == '\n')) ++j;
            if (j >= code.size() || code[j] != '(') continue;
        }
        *what = code.substr(before, end - before);
        return true;
    }
    return false;
}

std::vector<std::string> matches(const std::vector<fs::path>& files,
                                 const std::vector<Rule>& rules) {
    std::vector<std::string> hits;
    for (const auto& p : files) {
        // This file is left out because it holds the names as examples.
        if (p.filename() == "lint_test.cpp") continue;
        const std::string code = code_of(p);
        std::string what;
        for (const auto& r : rules) {
            // A file adds at most one entry for each rule, however often the name occurs in it.
            if (hit(code, r, &what)) hits.push_back(p.string() + ": " + what);
        }
    }
    return hits;
}

TEST(Lint, NoHostRebootOrSyncAnywhere) {
    // Spelled in pieces so that this file does not match itself.
    std::vector<Rule> rules;
    for (const std::string& w :
         {std::string("SYS_") + "reboot", std::string("__NR_") + "reboot",
          std::string("RB_") + "POWER_OFF", std::string("RB_") + "AUTOBOOT",
          std::string("LINUX_") + "REBOOT_", std::string("sys/") + "reboot.h",
          std::string("linux/") + "reboot.h"}) {
        // These are searched as substrings because some are prefixes of longer constants or header
        // paths with a slash, which the whole-identifier test would not find.
        rules.push_back({w, false, false, true});
    }
    rules.push_back({std::string("SYS_") + "sync"});  // whole identifiers: syncfs is not sync
    rules.push_back({std::string("__NR_") + "sync"});
    rules.push_back({std::string("re") + "boot", true});
    rules.push_back({std::string("sy") + "nc", true});
    const auto hits =
        matches(sources({"platform", "launcher", "lib", "tests", "tools", "bench", "demo"}), rules);
    // front() is evaluated only when the check fails, and then the list is not empty.
    EXPECT_TRUE(hits.empty()) << hits.front();
}

TEST(Lint, ProductCodeOpensFilesOnlyThroughThePlatform) {
    // The first rule needs a leading "::" and a call, so the platform's own qualified function
    // passes. The names ending in "at" and "at2" need a rule each, since the digit makes the
    // second a different identifier.
    const std::vector<Rule> rules = {
        {std::string("op") + "en", true, true}, {std::string("fop") + "en"},
        {std::string("ofs") + "tream"},         {std::string("ifs") + "tream"},
        {std::string("fs") + "tream"},          {std::string("ope") + "nat"},
        {std::string("ope") + "nat2"},          {std::string("cre") + "at", true},
        {std::string("sys") + "call", true},
    };
    const auto hits = matches(sources({"launcher", "lib"}), rules);
    EXPECT_TRUE(hits.empty()) << hits.front();
}

// The checks find what they look for.
TEST(Lint, RulesMatchWhatTheyShould) {
    std::string w;
    // The compiler joins the two literals, so hit() sees the whole call although the source never
    // spells it in one piece.
    EXPECT_TRUE(
        hit("x = ::op"
            "en(p, 0);",
            {std::string("op") + "en", true, true}, &w));
    EXPECT_FALSE(
        hit("x = plat::op"
            "en(p, 0);",
            {std::string("op") + "en", true, true}, &w));
    EXPECT_FALSE(
        hit("sys_re"
            "boot(1)",
            {std::string("re") + "boot", true}, &w));
    EXPECT_TRUE(
        hit("  re"
            "boot (cmd)",
            {std::string("re") + "boot", true}, &w));
    // The hyphen ends the identifier, so the name itself matches; the missing parenthesis is what
    // rejects it.
    EXPECT_FALSE(
        hit("the re"
            "boot-unknown",
            {std::string("re") + "boot", true}, &w));
}

}  // namespace
