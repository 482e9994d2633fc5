/*
 * Gives each test a fresh temporary directory, a simulated kernel rooted in it and launcher
 * modules in their initial state; destroying the Root deletes the directory. The file helpers go
 * straight to the host's file system, placing each path below that directory, so they leave no
 * calls in the kernel's record. Args and symbol only build data in memory and need no Root.
 */
#include "tests/launcher/fixture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "launcher/apps.h"
#include "launcher/catalog.h"
#include "launcher/ctxmenu.h"
#include "launcher/files.h"
#include "launcher/launcher.h"
#include "launcher/users.h"

namespace fs = std::filesystem;

namespace fixture {

void reset_modules() {
    launcher_state_reset();
    catalog_reset();
    users_reset();
    ctxmenu_reset();
    files_reset();
    apps_reset();
}

Root::Root(plat::sim::Config cfg) {
    std::string tmpl = (fs::temp_directory_path() / "kelvra-launcher-XXXXXX").string();
    // mkdtemp replaces the X's in place, so it needs a writable, NUL-terminated copy of the
    // template.
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back(0);
    if (::mkdtemp(buf.data()) == nullptr) std::abort();
    dir_ = buf.data();
    // Set before install, so a root given by the caller is overridden.
    cfg.root = dir_;
    kernel_ = &plat::sim::Kernel::install(cfg);
    reset_modules();
}

Root::~Root() {
    // With an error code a failed removal is ignored; an exception leaving a destructor would end
    // the whole test run.
    std::error_code ec;
    fs::remove_all(dir_, ec);
}

void Root::put(const std::string& kelvra_path, const std::string& bytes) {
    const fs::path p = host(kelvra_path);
    fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void Root::put_bytes(const std::string& kelvra_path, const std::vector<unsigned char>& bytes) {
    put(kelvra_path, std::string(bytes.begin(), bytes.end()));
}

void Root::mkdir(const std::string& kelvra_path) {
    fs::create_directories(host(kelvra_path));
}

void Root::mkfifo(const std::string& kelvra_path) {
    const fs::path p = host(kelvra_path);
    fs::create_directories(p.parent_path());
    ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0);
}

bool Root::exists(const std::string& kelvra_path) const {
    std::error_code ec;
    // The link itself is examined, so a symbolic link whose target is gone still counts as
    // existing.
    return fs::exists(fs::symlink_status(host(kelvra_path), ec));
}

std::string Root::get(const std::string& kelvra_path) const {
    std::ifstream in(host(kelvra_path), std::ios::binary);
    if (!in) return "<missing>";
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Root::bundle(const std::string& bundle, const std::string& info) {
    put("/apps/" + bundle + "/INFO", info);
}

Args::Args(std::vector<std::string> words) : words_(std::move(words)) {
    mem_.push_back(words_.size());
    // The block is the word count followed by the address of each word. The addresses point into
    // words_, so its strings must stay unchanged while the block is in use.
    for (const std::string& w : words_) mem_.push_back(reinterpret_cast<std::uint64_t>(w.c_str()));
}

std::vector<unsigned char> symbol(std::uint32_t w, std::uint32_t h, std::size_t pixel_bytes,
                                  unsigned char fill) {
    std::vector<unsigned char> out = {'Z', 'Y', 'M', 'B'};
    for (std::uint32_t v : {w, h}) {
        // Lowest byte first: 258 is written as 2, 1, 0, 0.
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
    }
    // The pixel length is independent of w and h, so a record can be shorter or longer than its
    // header says.
    out.insert(out.end(), pixel_bytes, fill);
    return out;
}

}  // namespace fixture
