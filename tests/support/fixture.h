// Fixture roots for tests: a fresh temporary directory that plays "/" for the program,
// with helpers for the files a Kelvra system holds (bundles, /etc files, the user
// database, locale catalogs, fonts copied from Debian's DejaVu package and the system's
// own icon font).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace ktest {

// A temporary directory removed with its contents on destruction (kept when the
// environment variable KELVRA_KEEP_FIXTURES is set, for looking at a failed test).
class TempDir {
  public:
    explicit TempDir(const std::string& prefix = "kelvra");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

// One app bundle /apps/<id>.bdl: INFO lines in order, the start file, and the symbol
// file (bytes; empty: none).
struct Bundle {
    std::string id;
    std::vector<std::pair<std::string, std::string>> info;
    std::string start = "#!kelvra\n";
    std::string symbol;
};

struct User {
    std::string name;
    std::uint64_t uid;
    std::string home;  // empty: /users/<name>
};

// A bitmap icon record: "ZYMB", width, height (u32 little-endian), then w x h pixels
// of four bytes R, G, B, A.
std::string symbol_icon(std::uint32_t w, std::uint32_t h, std::uint32_t rgba);

// The INFO text of a bundle (key=value lines).
std::string info_text(const Bundle& b);

// The DejaVu fonts are installed (fonts-dejavu-core).
bool have_dejavu();

// Nodes a hostile root may hold where a file belongs.
enum class NodeKind { Fifo, CharDevice, Socket };
const char* node_kind_name(NodeKind k);
// Makes a node of that kind at a host path, replacing what was there: a FIFO, the
// character device 1,5 (the zero device; making it needs the privilege to make device
// nodes) or a bound Unix socket. "" when made, else the reason.
std::string make_node(const std::string& host_path, NodeKind kind);

class FixtureRoot {
  public:
    FixtureRoot();
    const std::string& path() const { return dir_.path(); }
    // Host path of a Kelvra path (lexical).
    std::string host(const std::string& kpath) const;

    // Writes a file, creating its parent directories.
    FixtureRoot& file(const std::string& kpath, const std::string& content);
    FixtureRoot& dir(const std::string& kpath);
    // A symbolic link at kpath pointing to target (taken verbatim, e.g. "/etc").
    FixtureRoot& link(const std::string& kpath, const std::string& target);
    FixtureRoot& etc(const std::string& name, const std::string& content);

    bool exists(const std::string& kpath) const;
    std::string read(const std::string& kpath) const;
    unsigned mode(const std::string& kpath) const;  // permission bits; 0 when missing

    FixtureRoot& bundle(const Bundle& b);
    FixtureRoot& passwd(const std::vector<User>& users);
    // /usr/share/locale/<lang>/messages from key=value pairs.
    FixtureRoot& catalog(const std::string& lang,
                         const std::vector<std::pair<std::string, std::string>>& entries);
    // Copies fonts into /lib under the role file names: DejaVu for "sans", "mono",
    // "bold", "serif", "serifb", and the system's own icon font for "icons"; false when
    // a font is missing on this machine.
    bool fonts(const std::vector<std::string>& roles = {"sans", "mono", "bold"});
    // A small, typical system: a few bundles, the launcher's /etc files, two users and
    // English and German catalogs.
    FixtureRoot& standard();

  private:
    TempDir dir_;
};

}  // namespace ktest
