// Shared set-up of the font-system tests: a fixture root whose /lib holds the fonts a
// test chooses (copies of the Debian fonts or bytes written by the test), a freshly
// installed simulated kernel, and a font system as at process start.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "lib/glim/text/font_files.h"
#include "platform/sim/sim.h"
#include "tests/fonts/font_paths.h"
#include "tests/fonts/sfnt_builder.h"
#include "tests/support/fixture.h"

namespace fonttest {

class FontRootTest : public ::testing::Test {
  protected:
    ktest::FixtureRoot root;
    plat::sim::Kernel* k = nullptr;

    // /lib/<name>.ttf from a host font file.
    void put(const std::string& name, const char* host_path) {
        const sfnt::Bytes b = sfnt::read_file(host_path);
        ASSERT_FALSE(b.empty()) << "font package file missing: " << host_path;
        put_bytes(name, b);
    }
    void put_bytes(const std::string& name, const sfnt::Bytes& b) {
        root.file("/lib/" + name + ".ttf", std::string(b.begin(), b.end()));
    }
    // The four start-up fonts.
    void put_standard() {
        put("sans", fontpaths::SANS);
        put("mono", fontpaths::MONO);
        put("icons", fontpaths::ICONS);
        put("bold", fontpaths::SANS_BOLD);
    }
    void SetUp() override {
        plat::sim::Config c;
        c.root = root.path();
        c.echo_stdout = false;
        k = &plat::sim::Kernel::install(c);
        font_system_reset();
    }
    void TearDown() override {
        font_system_reset();
        plat::sim::Kernel::uninstall();
    }
    std::string out() const { return k->stdout_text(); }
};

}  // namespace fonttest
