// Clipboard, accessibility, glyph and file-index services.
#include <algorithm>
#include <cstring>

#include "platform/a11y.h"
#include "platform/clipboard.h"
#include "platform/fileindex.h"
#include "platform/glyph.h"
#include "tests/platform/sim_test.h"

namespace ktest {
namespace {

class ServiceTest : public SimTest {};

// The client's put and get, as the window-system client does them.
plat::kres put(const std::string& t) {
    if (t.size() <= plat::CLIP_SHORT_MAX) {
        return plat::k_clip(plat::CLIP_STORE, 1, plat::ptr(t.data()), t.size());
    }
    const plat::kres r = plat::k_clip_put_long(t.data(), std::min<std::size_t>(t.size(), 4096));
    plat::k_clip(plat::CLIP_STORE, 1, plat::ptr(t.data()), plat::CLIP_SHORT_MAX);
    return plat::is_err(r) ? 192 : r;
}
std::string get(std::size_t cap) {
    std::string buf(cap, '\0');
    plat::kres r = plat::k_clip(plat::CLIP_READ, 0, plat::ptr(buf.data()), cap);
    if (r == 192 && cap > 192) {
        const std::string copy = buf.substr(0, 192);
        const plat::kres l = plat::k_clip_get_long(buf.data(), cap);
        if (l > 192 && buf.compare(0, 192, copy) == 0)
            return buf.substr(0, static_cast<std::size_t>(l));
        return copy;
    }
    return plat::is_err(r) ? "" : buf.substr(0, static_cast<std::size_t>(r));
}

TEST_F(ServiceTest, OneClipboardWhateverTheDirection) {
    std::string long_text(300, 'a');
    for (std::size_t i = 0; i < long_text.size(); ++i)
        long_text[i] = static_cast<char>('a' + i % 26);
    EXPECT_EQ(put(long_text), 300);
    EXPECT_EQ(get(4096), long_text);  // stored with direction 1, read with direction 0
    const std::string mid(192, 'm');
    EXPECT_EQ(put(mid), 192);
    EXPECT_EQ(get(4096), mid);
    EXPECT_EQ(put("short"), 5);
    EXPECT_EQ(get(4096), "short");
    EXPECT_EQ(get(3), "sho");
    EXPECT_EQ(k->clipboard(), "short");
    std::string big(193, 'b');
    EXPECT_EQ(plat::k_clip(plat::CLIP_STORE, 1, plat::ptr(big.data()), big.size()), plat::e::INVAL);
    std::string huge(4097, 'h');
    EXPECT_EQ(plat::k_clip_put_long(huge.data(), huge.size()), plat::e::INVAL);
    EXPECT_EQ(plat::k_clip(plat::CLIP_DRAG_ACTIVE), 0);
    k->set_drag(true);
    EXPECT_EQ(plat::k_clip(plat::CLIP_DRAG_ACTIVE), 1);
    EXPECT_EQ(plat::k_clip(plat::CLIP_DRAG_PRESS), 0);
    EXPECT_EQ(plat::k_clip(12), plat::e::INVAL);
}

plat::A11yRecord rec(std::uint16_t id, const char* name) {
    plat::A11yRecord r{};
    r.role = 3;
    r.flags = 0x03;
    r.id = id;
    r.x = 10;
    r.w = 80;
    r.h = 24;
    r.value = 7;
    std::strncpy(r.name, name, sizeof r.name - 1);
    return r;
}

// The publisher's order: begin, chunks of at most 32, end.
int upload(const std::vector<plat::A11yRecord>& recs) {
    if (plat::is_err(plat::k_a11y_begin())) return -1;
    int chunks = 0;
    for (std::size_t at = 0; at < recs.size(); at += 32) {
        plat::k_a11y_chunk(&recs[at], std::min<std::size_t>(32, recs.size() - at));
        ++chunks;
    }
    plat::k_a11y_end();
    return chunks;
}

TEST_F(ServiceTest, AccessibilityUploadsCommitAtTheEnd) {
    std::vector<plat::A11yRecord> recs;
    for (int i = 0; i < 70; ++i)
        recs.push_back(rec(static_cast<std::uint16_t>(i), ("b" + std::to_string(i)).c_str()));
    EXPECT_EQ(upload(recs), 3);
    EXPECT_EQ(k->count(plat::K_A11Y_UPLOAD), 5u);  // begin, 32, 32, 6, end
    const auto& log = k->calls();
    EXPECT_EQ(log[log.size() - 2].a[1], 6u);
    auto got = k->a11y_records();
    ASSERT_EQ(got.size(), 70u);
    EXPECT_EQ(got[69].id, 69);
    EXPECT_EQ(got[69].name, "b69");
    EXPECT_EQ(got[0].value, 7u);
    EXPECT_EQ(got[0].w, 80);
    // A failed begin leaves the last upload as it was.
    k->queue_result(plat::K_A11Y_UPLOAD, 0, {plat::e::AGAIN});
    EXPECT_EQ(upload({rec(1, "other")}), -1);
    EXPECT_EQ(k->a11y_records().size(), 70u);
    EXPECT_EQ(k->a11y_uploads(), 1u);
    EXPECT_EQ(plat::k_a11y_chunk(recs.data(), 33), plat::e::INVAL);  // no upload open, too many
    plat::k_a11y_begin();
    EXPECT_EQ(plat::k_a11y_chunk(recs.data(), 33), plat::e::INVAL);
    plat::k_a11y_end();
    EXPECT_TRUE(k->a11y_records().empty());
}

TEST_F(ServiceTest, UiQueries) {
    EXPECT_EQ(plat::k_ui_query(plat::UIQ_HIGH_CONTRAST), 0);
    EXPECT_EQ(plat::k_ui_query(plat::UIQ_A11Y_LISTENER), 0);
    k->set_high_contrast(true);
    k->set_a11y_listener(true);
    EXPECT_EQ(plat::k_ui_query(plat::UIQ_HIGH_CONTRAST), 1);
    EXPECT_EQ(plat::k_ui_query(plat::UIQ_A11Y_LISTENER), 1);
    EXPECT_EQ(plat::k_ui_query(8), plat::e::INVAL);
}

TEST_F(ServiceTest, GlyphBoxesAreDeterministicAndBounded) {
    alignas(8) std::uint8_t out[2048];
    const plat::kres n = plat::k_glyph(0, 20, 'A', out, sizeof out);
    plat::GlyphBitmapHeader hd;
    std::memcpy(&hd, out, sizeof hd);
    EXPECT_EQ(hd.width, 10u);
    EXPECT_EQ(hd.height, 14u);
    EXPECT_EQ(hd.top, 14);
    EXPECT_EQ(hd.left, 0);
    EXPECT_EQ(hd.advance, 11 << 6);
    EXPECT_EQ(n, 48 + 140);
    EXPECT_EQ(out[48], 255);           // corner
    EXPECT_EQ(out[48 + 10 + 1], 0);    // inside
    EXPECT_EQ(out[48 + 10 + 9], 255);  // right edge
    plat::k_glyph(0, 20, ' ', out, sizeof out);
    std::memcpy(&hd, out, sizeof hd);
    EXPECT_EQ(hd.width, 0u);
    EXPECT_EQ(hd.advance, 11 << 6);
    EXPECT_EQ(plat::k_glyph(0, 20, 0x200B, out, sizeof out), 48);
    std::memcpy(&hd, out, sizeof hd);
    EXPECT_EQ(hd.advance, 0);
    // A large glyph is cut at the capacity, so the cache can refuse it.
    EXPECT_EQ(plat::k_glyph(0, 200, 'W', out, sizeof out), 2048);
    EXPECT_EQ(plat::k_glyph(6, 20, 'A', out, sizeof out), plat::e::INVAL);
    EXPECT_EQ(plat::k_kern(0, 20, 'A', 'V'), 0);
    auto c = config();
    c.glyph = plat::sim::Glyph::Off;
    k = &plat::sim::Kernel::install(c);
    EXPECT_EQ(plat::k_glyph(0, 20, 'A', out, sizeof out), plat::e::NOSYS);
    EXPECT_EQ(plat::k_kern(0, 20, 'A', 'V'), plat::e::NOSYS);
}

TEST_F(ServiceTest, FileIndexComesInBatchesWithTheCursorAdvancing) {
    std::vector<plat::sim::IndexEntry> entries;
    for (std::uint64_t i = 0; i < 5000; ++i) {
        entries.push_back({i + 2, 1, i, 1, "file-" + std::to_string(i)});
    }
    entries[7].name = "exactly-twenty-four-byte";  // 24 bytes
    entries[8].name = "longer-than-twenty-four-bytes.txt";
    k->set_index(entries);
    EXPECT_EQ(plat::k_fidx_ctl(2), 0);
    EXPECT_EQ(plat::k_fidx_ctl(3), 0);
    std::uint64_t cursor = 0;
    plat::FileEntry buf[63];
    std::size_t total = 0, batches = 0;
    plat::FileEntry first[9];
    for (;;) {
        const plat::kres n = plat::k_fidx_batch(&cursor, buf, 63);
        ASSERT_GE(n, 0);
        if (n == 0) break;
        EXPECT_LE(n, 63);
        if (batches == 0) std::memcpy(first, buf, sizeof first);
        total += static_cast<std::size_t>(n);
        ++batches;
        EXPECT_EQ(cursor, total);
    }
    EXPECT_EQ(total, 5000u);
    EXPECT_EQ(batches, (5000u + 62) / 63);
    EXPECT_EQ(std::string(first[7].name, 24), "exactly-twenty-four-byte");  // no terminator
    EXPECT_EQ(std::string(first[8].name, 24), "longer-than-twenty-four-");
    EXPECT_STREQ(first[0].name, "file-0");
    EXPECT_EQ(first[0].id, 2u);
    EXPECT_EQ(first[0].parent, 1u);
    EXPECT_EQ(plat::k_fidx_batch(nullptr, buf, 63), plat::e::FAULT);
}

// The whole index of a walked directory, and each entry's path spelled by its chain of
// parents (ids 0 and 1 are the root).
struct Walked {
    std::vector<plat::FileEntry> entries;
    std::vector<std::string> paths;
};
Walked walk_index() {
    Walked w;
    std::uint64_t cursor = 0;
    plat::FileEntry buf[63];
    for (plat::kres n; (n = plat::k_fidx_batch(&cursor, buf, 63)) > 0;)
        w.entries.insert(w.entries.end(), buf, buf + n);
    for (const plat::FileEntry& e : w.entries) {
        std::string path;
        const plat::FileEntry* cur = &e;
        for (int hops = 0; cur != nullptr && hops < 64; ++hops) {
            path = "/" + std::string(cur->name, strnlen(cur->name, 24)) + path;
            const plat::FileEntry* up = nullptr;
            for (const plat::FileEntry& p : w.entries) {
                if (cur->parent > 1 && p.id == cur->parent && p.kind == 2) up = &p;
            }
            cur = up;
        }
        w.paths.push_back(path);
    }
    return w;
}

TEST_F(ServiceTest, FileIndexCanBeWalkedFromADirectoryInsideTheRoot) {
    root.file("/docs/notes.txt", "12345").file("/docs/work/plan.odt", "xy").file("/docs/a.pdf", "");
    root.link("/docs/escape", "/");  // listed, never followed
    auto c = config();
    c.index_dir = "/docs";
    k = &plat::sim::Kernel::install(c);
    const Walked w = walk_index();
    ASSERT_EQ(w.entries.size(), 6u);
    // The walked directory first, under the root; its entries under it.
    EXPECT_EQ(w.paths,
              (std::vector<std::string>{"/docs", "/docs/a.pdf", "/docs/escape", "/docs/notes.txt",
                                        "/docs/work", "/docs/work/plan.odt"}));
    EXPECT_EQ(w.entries[0].id, 2u);
    EXPECT_EQ(w.entries[0].parent, 1u);
    EXPECT_EQ(w.entries[0].kind, 2);
    EXPECT_EQ(w.entries[1].id, 3u);
    EXPECT_EQ(w.entries[1].parent, 2u);
    EXPECT_EQ(w.entries[3].third, 5u);  // the size
    EXPECT_EQ(w.entries[4].kind, 2);    // a directory
    EXPECT_EQ(w.entries[5].parent, w.entries[4].id);
}

// A folder deep in the tree: its ancestors, from the top, each a directory under the one
// before; names past 24 bytes are cut there too, and the path is read as written ("."
// and ".." taken lexically, a trailing slash ignored).
TEST_F(ServiceTest, FileIndexListsTheAncestorsOfTheWalkedDirectoryFirst) {
    const std::string longname = "a-folder-name-longer-than-24";
    root.file("/users/alex/" + longname + "/todo.txt", "x").file("/users/alex/other.txt", "");
    struct Case {
        std::string dir;
        std::vector<std::string> paths;
    };
    const std::string cut = "/users/alex/a-folder-name-longer-tha";
    const std::vector<Case> cases = {
        {"/users/alex/" + longname, {"/users", "/users/alex", cut, cut + "/todo.txt"}},
        {"/users/./jonas/../alex/" + longname + "/",
         {"/users", "/users/alex", cut, cut + "/todo.txt"}},
        {"/users", {"/users", "/users/alex", cut, cut + "/todo.txt", "/users/alex/other.txt"}},
        {"/", {"/users", "/users/alex", cut, cut + "/todo.txt", "/users/alex/other.txt"}},
    };
    for (const Case& cs : cases) {
        SCOPED_TRACE(cs.dir);
        plat::sim::Kernel::uninstall();
        auto c = config();
        c.index_dir = cs.dir;
        k = &plat::sim::Kernel::install(c);
        const Walked w = walk_index();
        EXPECT_EQ(w.paths, cs.paths);
        for (std::size_t i = 0; i < w.entries.size(); ++i) EXPECT_EQ(w.entries[i].id, i + 2);
    }
    // A folder that is not there: an empty index, no ancestors.
    plat::sim::Kernel::uninstall();
    auto c = config();
    c.index_dir = "/users/nobody";
    k = &plat::sim::Kernel::install(c);
    EXPECT_TRUE(walk_index().entries.empty());
}

// The index shows the session user their own home and every folder that is nobody
// else's home: another user's home is left out with all below it, wherever the walk
// starts, however /etc/passwd or the walked path spell it (links, ".."), and a link
// into it is listed, never followed. The root folder is nobody's home.
TEST_F(ServiceTest, FileIndexShowsNoOtherUsersHome) {
    root.file("/users/alex/notes.txt", "a")
        .file("/users/jonas/einkauf.txt", "j")
        .file("/users/jonas/docs/plan.txt", "j")
        .file("/users/mia/x.txt", "m")
        .file("/users/shared/team.txt", "s")
        .link("/users/alex/peek", "/users/jonas")
        .link("/homes/mia", "/users/mia")
        .link("/j", "/users/./jonas/");
    root.etc("passwd",
             "root:x:0:0:root:/root:/bin/sh\n"
             "alex:x:1000:1000:Alex:/users/alex:/bin/sh\n"
             "jonas:x:1001:1001:Jonas:/users/../users/jonas/:/bin/sh\n"
             "mia:x:1002:1002:Mia:/homes/mia:/bin/sh\n"
             "daemon:x:2:2:daemon:/:/usr/sbin/nologin\n"
             "ghost:x:1003:1003::/users/ghost:/bin/sh\n"
             "broken line without fields\n");
    const std::vector<std::string> shared = {"/users", "/users/shared", "/users/shared/team.txt"};
    const auto with = [&](std::vector<std::string> own) {
        own.insert(own.end(), shared.begin(), shared.end());
        std::sort(own.begin(), own.end());
        return own;
    };
    struct Case {
        std::uint64_t uid, euid;
        std::string dir;
        std::vector<std::string> paths;
    };
    const std::vector<Case> cases = {
        {1000, 1000, "/users", with({"/users/alex", "/users/alex/notes.txt", "/users/alex/peek"})},
        {1001, 1001, "/users",
         with({"/users/jonas", "/users/jonas/einkauf.txt", "/users/jonas/docs",
               "/users/jonas/docs/plan.txt"})},
        {1002, 1002, "/users", with({"/users/mia", "/users/mia/x.txt"})},
        // The session call answering 0 leaves the effective id, as the program reads it.
        {0, 1001, "/users",
         with({"/users/jonas", "/users/jonas/einkauf.txt", "/users/jonas/docs",
               "/users/jonas/docs/plan.txt"})},
        {0, 0, "/users", with({})},
        {4242, 4242, "/users", with({})},  // a user without an entry sees no home at all
        {1000, 1000, "/users/jonas", {}},
        {1000, 1000, "/users/jonas/docs", {}},
        {1000, 1000, "/j", {}},
        {1000, 1000, "/homes/mia", {}},
        {1001, 1001, "/users/alex/peek", {}},  // by way of alex's home, even to jonas's own
    };
    for (const Case& cs : cases) {
        SCOPED_TRACE("uid " + std::to_string(cs.uid) + " " + cs.dir);
        plat::sim::Kernel::uninstall();
        auto c = config();
        c.uid = cs.uid;
        c.euid = cs.euid;
        c.index_dir = cs.dir;
        k = &plat::sim::Kernel::install(c);
        std::vector<std::string> paths = walk_index().paths;
        std::sort(paths.begin(), paths.end());
        EXPECT_EQ(paths, cs.paths);
    }
}

}  // namespace
}  // namespace ktest
