// The file index: loading batches, searching names, building paths.
#include "launcher/files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/kcall.h"
#include "tests/launcher/fixture.h"

namespace {

using plat::sim::IndexEntry;

// cap is the size files_path is told and must not exceed the 256 bytes of buf. The length check
// also requires a cut path to end in NUL and the returned length to be that of the cut text.
std::string path_of(std::uint64_t i, std::uint64_t cap = 256) {
    char buf[256];
    const std::uint64_t n = files_path(i, buf, cap);
    EXPECT_EQ(n, std::char_traits<char>::length(buf));
    return buf;
}

// The first entry with the name wins. A missing name records a failure and answers 0, so the
// caller's next check then looks at entry 0.
std::uint64_t find(const std::string& name) {
    for (std::uint64_t i = 0; i < files_count(); ++i) {
        if (name == files_name(i)) return i;
    }
    ADD_FAILURE() << "no entry " << name;
    return 0;
}

TEST(Files, EmptyTable) {
    fixture::Root root;
    root.kernel().set_index({});
    EXPECT_EQ(files_load(), 0u);
    // Even an empty table takes one control call of each kind, 2 and 3.
    EXPECT_EQ(root.kernel().count(plat::K_FIDX_CTL, 2), 1u);
    EXPECT_EQ(root.kernel().count(plat::K_FIDX_CTL, 3), 1u);
    std::uint64_t out[4];
    EXPECT_EQ(files_search("", out, 4), 0u);
}

TEST(Files, ServiceMissingOrFailing) {
    fixture::Root root;
    root.kernel().disable(plat::K_FIDX_BATCH);
    EXPECT_EQ(files_load(), 0u);
    root.kernel().enable(plat::K_FIDX_BATCH);
    root.kernel().set_index({{5, 1, 0, 1, "a.txt"}});
    // The queued error answers a single batch call, so the first load gives 0 and the next one
    // reads the record normally. A failed load must not block a later one.
    root.kernel().queue_result(plat::K_FIDX_BATCH, -1, {plat::e::IO});
    EXPECT_EQ(files_load(), 0u);
    EXPECT_EQ(files_load(), 1u);
}

TEST(Files, Paths) {
    fixture::Root root;
    const std::string n24 = "abcdefghijklmnopqrstuvwx";
    ASSERT_EQ(n24.size(), 24u);
    // The fields used here are id, parent id, kind (1 file, 2 directory) and name. A path is built
    // by climbing parent ids until no directory has the id: deep.txt goes 22, 21 "b", 20 "a", then
    // 1, which has no record, giving "/a/b/deep.txt".
    root.kernel().set_index({
        {10, 1, 0, 2, "docs"},
        {11, 10, 0, 1, "notes.txt"},
        {12, 1, 0, 1, "top.txt"},
        {13, 0, 0, 1, "zero.txt"},
        {20, 1, 0, 2, "a"},
        {21, 20, 0, 2, "b"},
        {22, 21, 0, 1, "deep.txt"},
        {30, 1, 0, 1, "notadir"},
        {31, 30, 0, 1, "child.txt"},  // parent is no directory: the chain ends
        {40, 1, 0, 1, "twin"},        // same id, not a directory
        {40, 1, 0, 2, "twindir"},     // same id, a directory: the parent
        {41, 40, 0, 1, "in-twin.txt"},
        {0x100000032ull, 1, 0, 2, "high"},  // the same id as 50 once cut to 32 bits
        {51, 50, 0, 1, "low.txt"},
        {60, 99, 0, 1, "orphan"},
        {61, 1, 0, 2, n24},
        {62, 61, 0, 1, "f"},
    });
    EXPECT_EQ(files_load(), 17u);
    struct Case {
        const char* name;
        std::string path;
    } cases[] = {
        {"notes.txt", "/docs/notes.txt"}, {"top.txt", "/top.txt"},
        {"zero.txt", "/zero.txt"},        {"deep.txt", "/a/b/deep.txt"},
        {"child.txt", "/child.txt"},      {"in-twin.txt", "/twindir/in-twin.txt"},
        {"low.txt", "/high/low.txt"},     {"orphan", "/orphan"},
        {"f", "/" + n24 + "/f"},
    };
    for (const Case& c : cases) EXPECT_EQ(path_of(find(c.name)), c.path) << c.name;
    // A name of 24 bytes must come back whole and terminated.
    EXPECT_EQ(std::string(files_name(find(n24))), n24);
    // The capacity includes the NUL: 8 leaves room for the 7 bytes "/docs/n", and 1 leaves room
    // for none.
    EXPECT_EQ(path_of(find("notes.txt"), 8), "/docs/n");
    EXPECT_EQ(path_of(find("notes.txt"), 1), "");
}

TEST(Files, ChainsAreCutAt24) {
    fixture::Root root;
    std::vector<IndexEntry> recs;
    // Ids 100 to 129 form one chain, each directory inside the one before it.
    for (int i = 0; i < 30; ++i) {
        recs.push_back({static_cast<std::uint64_t>(100 + i),
                        i == 0 ? 1u : static_cast<std::uint64_t>(99 + i), 0, 2,
                        "d" + std::to_string(i)});
    }
    // A loop: two directories that hold each other.
    recs.push_back({200, 201, 0, 2, "x"});
    recs.push_back({201, 200, 0, 2, "y"});
    root.kernel().set_index(recs);
    files_load();
    std::string want;
    // The climb starts at the entry itself and takes 24 names, so d29 down to d6 are kept and the
    // six nearest the root are lost.
    for (int i = 6; i < 30; ++i) want += "/d" + std::to_string(i);
    EXPECT_EQ(path_of(find("d29")), want);
    std::string loop;
    // From x the climb alternates x, y, x, y and is stopped after 24 names. Written from the top
    // down that is "/y/x" 12 times; without the limit it would never end.
    for (int i = 0; i < 12; ++i) loop += "/y/x";
    EXPECT_EQ(path_of(find("x")), loop);
}

TEST(Files, Search) {
    fixture::Root root;
    root.kernel().set_index({{1, 1, 0, 1, "notes.txt"},
                             {2, 1, 0, 2, "Notebooks"},
                             {3, 1, 0, 1, "report.pdf"},
                             {4, 1, 0, 1, "abcdefghijklmnopqrstuvwx"}});
    files_load();
    std::uint64_t out[8];
    // Letter case is ignored both ways: "NOTE" matches "notes.txt" and "Notebooks". Hits are index
    // positions in load order, not record ids.
    ASSERT_EQ(files_search("NOTE", out, 8), 2u);
    EXPECT_EQ(out[0], 0u);
    EXPECT_EQ(out[1], 1u);  // directories are found too
    // The match is the last four bytes of a 24-byte name, so the search must reach the very end of
    // the longest name used here.
    EXPECT_EQ(files_search("uvwx", out, 8), 1u);
    // An empty query matches all four entries, but the answer stops at the 3 slots offered.
    EXPECT_EQ(files_search("", out, 3), 3u);
    EXPECT_EQ(files_search("notes.txt!", out, 8), 0u);
}

TEST(Files, BatchesOf63) {
    fixture::Root root;
    std::vector<IndexEntry> recs;
    for (int i = 0; i < 200; ++i)
        recs.push_back({static_cast<std::uint64_t>(i + 2), 1, 0, 1, "f" + std::to_string(i)});
    root.kernel().set_index(recs);
    EXPECT_EQ(files_load(), 200u);
    // 63 + 63 + 63 + 11, then 0.
    EXPECT_EQ(root.kernel().count(plat::K_FIDX_BATCH), 5u);
    EXPECT_STREQ(files_name(199), "f199");
    // A service that answers more than the 63 asked for: only the buffer's 63 are read.
    root.kernel().queue_result(plat::K_FIDX_BATCH, -1, {100, 0});
    // The count starts afresh with each load: 63, not 200 + 63.
    EXPECT_EQ(files_load(), 63u);
}

// The load ends once the index is full (or after a bounded number of batches), so a
// service that never answers 0 cannot hold up start-up.
TEST(FilesFault, LoadEndsWhenTheIndexIsFull) {
    fixture::Root root;
    std::vector<IndexEntry> recs;
    for (int i = 0; i < 5000; ++i)
        recs.push_back({static_cast<std::uint64_t>(i + 2), 1, 0, 1, "r" + std::to_string(i)});
    root.kernel().set_index(recs);
    EXPECT_EQ(files_load(), FILES_MAX);
    // This rounds up. The index holds 4200 entries, so 66 full batches give 4158 and a 67th fills
    // the last 42; no further call is made to see a 0.
    EXPECT_EQ(root.kernel().count(plat::K_FIDX_BATCH), (FILES_MAX + 62) / 63);
    EXPECT_STREQ(files_name(FILES_MAX - 1), "r4199");

    // A service that answers 63 for ever.
    root.kernel().clear_calls();
    root.kernel().queue_result(plat::K_FIDX_BATCH, -1, std::vector<plat::kres>(100000, 63));
    EXPECT_EQ(files_load(), FILES_MAX);
    EXPECT_EQ(root.kernel().count(plat::K_FIDX_BATCH), (FILES_MAX + 62) / 63);

    // One record per answer for ever: the batch bound ends it.
    fixture::Root root2;
    // The queue holds 100 answers more than the index has entries, so the load must stop by itself
    // and not because the answers ran out.
    root2.kernel().queue_result(plat::K_FIDX_BATCH, -1,
                                std::vector<plat::kres>(FILES_MAX + 100, 1));
    EXPECT_EQ(files_load(), FILES_MAX);
    EXPECT_EQ(root2.kernel().count(plat::K_FIDX_BATCH), FILES_MAX_BATCHES);
}

}  // namespace
