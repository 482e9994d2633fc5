// Fixture roots: see fixture.h.
#include "tests/support/fixture.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace ktest {

namespace fs = std::filesystem;

namespace {

// Builds throwaway directory trees that stand in for "/" and fills them with system files.
// FixtureRoot paths pass through host(), which places them under the temporary directory, and
// ordinary filesystem calls do the rest. The builders for bundles, users and catalogs all end in
// file(), and standard() chains them into one populated system. file(), dir() and link() throw on
// failure, while make_node(), which takes host paths, returns the reason as text. The tree lives
// as long as the TempDir inside the FixtureRoot.
const char* const DEJAVU = "/usr/share/fonts/truetype/dejavu/";

// Host file of a font role; empty for an unknown role. The icon font is the system's
// own, generated into the demo root.
std::string font_file(const std::string& role) {
    // Each path is only composed here; fonts() checks that the file exists before copying it.
    if (role == "icons") return std::string(KELVRA_SOURCE_DIR) + "/demo/root/lib/icons.ttf";
    if (role == "sans") return std::string(DEJAVU) + "DejaVuSans.ttf";
    if (role == "mono") return std::string(DEJAVU) + "DejaVuSansMono.ttf";
    if (role == "bold") return std::string(DEJAVU) + "DejaVuSans-Bold.ttf";
    if (role == "serif") return std::string(DEJAVU) + "DejaVuSerif.ttf";
    if (role == "serifb") return std::string(DEJAVU) + "DejaVuSerif-Bold.ttf";
    return "";
}

// Appends the low byte first whatever the host's byte order: 16 becomes 10 00 00 00 in hex.
void put_u32(std::string* s, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) s->push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

}  // namespace

TempDir::TempDir(const std::string& prefix) {
    const char* tmp = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset; otherwise the template would begin at the filesystem root.
    std::string tmpl =
        std::string(tmp != nullptr && *tmp ? tmp : "/tmp") + "/" + prefix + "-XXXXXX";
    // mkdtemp overwrites the six X characters in place, so it needs a writable buffer with a
    // terminating NUL.
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    if (::mkdtemp(buf.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = buf.data();
}

TempDir::~TempDir() {
    if (std::getenv("KELVRA_KEEP_FIXTURES") != nullptr) return;
    // The error_code overload keeps a failed cleanup from throwing out of the destructor.
    // remove_all deletes symbolic links without following them, so a fixture link to "/etc" leaves
    // the host's /etc alone.
    std::error_code ec;
    fs::remove_all(path_, ec);
}

std::string symbol_icon(std::uint32_t w, std::uint32_t h, std::uint32_t rgba) {
    std::string s = "ZYMB";
    put_u32(&s, w);
    put_u32(&s, h);
    // The product is taken in 64 bits, since two large 32-bit sides could wrap. A 16 x 16 icon has
    // 256 pixels, so the record is 12 + 1024 = 1036 bytes.
    for (std::uint64_t i = 0; i < std::uint64_t{w} * h; ++i) {
        // Pixels go out high byte first, unlike the header numbers: 0x3B7DD8FF is stored as 3B 7D
        // D8 FF.
        s.push_back(static_cast<char>(rgba >> 24));
        s.push_back(static_cast<char>(rgba >> 16));
        s.push_back(static_cast<char>(rgba >> 8));
        s.push_back(static_cast<char>(rgba));
    }
    return s;
}

std::string info_text(const Bundle& b) {
    std::string t;
    // Order and duplicate keys are kept. Nothing is escaped, so a newline inside a value would
    // start another line.
    for (const auto& [k, v] : b.info) t += k + "=" + v + "\n";
    return t;
}

bool have_dejavu() {
    // One file stands for the whole package here.
    return fs::exists(std::string(DEJAVU) + "DejaVuSans.ttf");
}

const char* node_kind_name(NodeKind k) {
    switch (k) {
        case NodeKind::Fifo:
            return "fifo";
        case NodeKind::CharDevice:
            return "device";
        case NodeKind::Socket:
            return "socket";
    }
    // Reached only by a value outside the enumerators; the switch has no default.
    return "?";
}

std::string make_node(const std::string& host_path, NodeKind kind) {
    std::error_code ec;
    // Errors from these two calls are dropped because the creation below then fails and reports
    // its own reason. remove() does not delete a directory that still has entries, for example.
    fs::create_directories(fs::path(host_path).parent_path(), ec);
    fs::remove(host_path, ec);
    const std::string what = std::string(node_kind_name(kind)) + " at " + host_path + ": ";
    switch (kind) {
        case NodeKind::Fifo:
            if (::mkfifo(host_path.c_str(), 0644) != 0) return what + std::strerror(errno);
            return "";
        case NodeKind::CharDevice:
            if (::mknod(host_path.c_str(), S_IFCHR | 0644, makedev(1, 5)) != 0)
                return what + std::strerror(errno);
            return "";
        case NodeKind::Socket: {
            sockaddr_un addr{};
            addr.sun_family = AF_UNIX;
            // The test is >= because the terminating NUL must fit too: with a 108-byte sun_path,
            // 107 characters is the longest path accepted.
            if (host_path.size() >= sizeof addr.sun_path) return what + "path too long";
            std::memcpy(addr.sun_path, host_path.c_str(), host_path.size() + 1);
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            if (fd < 0) return what + std::strerror(errno);
            const int r = ::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
            // Saved before close(), which may change errno.
            const int bind_errno = errno;
            ::close(fd);  // the node stays; nobody listens on it
            return r == 0 ? "" : what + std::strerror(bind_errno);
        }
    }
    return what + "unknown kind";
}

FixtureRoot::FixtureRoot() : dir_("kelvra-root") {}

// Resolves "." and ".." on the text alone and never looks at the disk, so symbolic links are not
// expanded. A ".." with nothing left to pop is dropped: "/a/../../b" pushes a, pops it, ignores
// the second ".." and gives <root>/b. "/" gives the root itself without a trailing slash.
std::string FixtureRoot::host(const std::string& kpath) const {
    std::string out = path();
    std::stringstream ss(kpath);
    std::string part;
    std::vector<std::string> parts;
    while (std::getline(ss, part, '/')) {
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
            continue;
        }
        parts.push_back(part);
    }
    for (const auto& p : parts) out += "/" + p;
    return out;
}

FixtureRoot& FixtureRoot::file(const std::string& kpath, const std::string& content) {
    const fs::path p = host(kpath);
    fs::create_directories(p.parent_path());
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    f << content;
    // Also catches a failed open, which leaves the stream in a failed state.
    if (!f) throw std::runtime_error("cannot write " + p.string());
    return *this;
}

FixtureRoot& FixtureRoot::dir(const std::string& kpath) {
    fs::create_directories(host(kpath));
    return *this;
}

FixtureRoot& FixtureRoot::link(const std::string& kpath, const std::string& target) {
    // Only the link's own place goes through host(). Creating it throws if something already
    // exists there.
    const fs::path p = host(kpath);
    fs::create_directories(p.parent_path());
    fs::create_symlink(target, p);
    return *this;
}

FixtureRoot& FixtureRoot::etc(const std::string& name, const std::string& content) {
    return file("/etc/" + name, content);
}

bool FixtureRoot::exists(const std::string& kpath) const {
    std::error_code ec;
    // symlink_status looks at the link itself, so a dangling link counts as existing.
    return fs::exists(fs::symlink_status(host(kpath), ec));
}

std::string FixtureRoot::read(const std::string& kpath) const {
    // A missing file reads as "", the same as an empty one; use exists() to tell them apart.
    std::ifstream f(host(kpath), std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

unsigned FixtureRoot::mode(const std::string& kpath) const {
    struct stat st;
    // lstat reports a link's own mode, not its target's. The mask keeps the setuid, setgid and
    // sticky bits as well.
    if (::lstat(host(kpath).c_str(), &st) != 0) return 0;
    return st.st_mode & 07777;
}

FixtureRoot& FixtureRoot::bundle(const Bundle& b) {
    const std::string dir = "/apps/" + b.id + ".bdl";
    file(dir + "/INFO", info_text(b));
    // Written before the chmod that follows, since a newly created file has no execute bits.
    file(dir + "/start", b.start);
    ::chmod(host(dir + "/start").c_str(), 0755);
    if (!b.symbol.empty()) file(dir + "/symbol", b.symbol);
    return *this;
}

FixtureRoot& FixtureRoot::passwd(const std::vector<User>& users) {
    // Each call rewrites the whole file, so all users must come in one call. The uid doubles as
    // the group id: anna with 1000 and no home gives "anna:x:1000:1000:anna:/users/anna:/bin/sh".
    std::string t = "root:x:0:0:root:/root:/bin/sh\n";
    for (const auto& u : users) {
        const std::string home = u.home.empty() ? "/users/" + u.name : u.home;
        t += u.name + ":x:" + std::to_string(u.uid) + ":" + std::to_string(u.uid) + ":" + u.name +
             ":" + home + ":/bin/sh\n";
        dir(home + "/config");
    }
    return file("/etc/passwd", t);
}

FixtureRoot& FixtureRoot::catalog(const std::string& lang,
                                  const std::vector<std::pair<std::string, std::string>>& entries) {
    // Replaces any earlier catalog of the same language rather than adding to it.
    std::string t = "# " + lang + " messages\n";
    for (const auto& [k, v] : entries) t += k + "=" + v + "\n";
    return file("/usr/share/locale/" + lang + "/messages", t);
}

bool FixtureRoot::fonts(const std::vector<std::string>& roles) {
    bool all = true;
    for (const auto& role : roles) {
        const std::string from = font_file(role);
        if (from.empty() || !fs::exists(from)) {
            // A missing font does not end the loop; the remaining roles are still copied.
            all = false;
            continue;
        }
        dir("/lib");
        fs::copy_file(from, host("/lib/" + role + ".ttf"), fs::copy_options::overwrite_existing);
    }
    return all;
}

FixtureRoot& FixtureRoot::standard() {
    // Bundles added this way keep the default start text of Bundle.
    auto add = [&](const char* id, std::vector<std::pair<std::string, std::string>> info,
                   std::string symbol = "") {
        Bundle b;
        b.id = id;
        b.info = std::move(info);
        b.symbol = std::move(symbol);
        bundle(b);
    };
    // The one bundle here with a symbol file.
    add("calc",
        {{"name", "Calculator"},
         {"info", "Adds, subtracts and more"},
         {"keys", "math rechner"},
         {"icon", "#3B7DD8"}},
        symbol_icon(16, 16, 0x3B7DD8FF));
    add("files", {{"name", "Files"}, {"info", "Browse your documents"}, {"icon", "E8A33D"}});
    add("terminal", {{"name", "Terminal"}, {"info", "Command line"}, {"keys", "shell console"}});
    add("editor", {{"name", "Editor"}, {"info", "Edit text files"}, {"net", "filtered"}});
    add("settings", {{"name", "Settings"}, {"info", "System settings"}});
    add("taskmgr", {{"name", "Task Manager"}, {"info", "Running programs"}});
    etc("startpins.conf", "pins=files,terminal,settings\n");
    etc("taskbar.conf", "align=center\nheight=40\npins=files,calc\n");
    etc("startmenu.conf", "style=tiles\n");
    etc("ctxmenu.conf", "desktop|Open terminal|/apps/terminal.bdl/start\n");
    etc("locale.conf", "en\n");
    passwd({{"anna", 1000, ""}, {"ben", 1001, ""}});
    catalog("en", {{"power.btn.ok", "OK"}, {"calc.title", "Calculator"}});
    catalog("de", {{"power.btn.ok", "OK"}, {"calc.title", "Rechner"}});
    return *this;
}

}  // namespace ktest
