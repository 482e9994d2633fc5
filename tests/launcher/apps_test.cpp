// The app directory: bundles, INFO lines, symbols, sorting, search.
#include "launcher/apps.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "launcher/catalog.h"
#include "lib/glim/app/tk_colour.h"
#include "platform/kcall.h"
#include "tests/launcher/fixture.h"

namespace {

std::vector<std::string> titles() {
    std::vector<std::string> out;
    for (std::uint64_t i = 0; i < apps_count(); ++i) out.push_back(apps_title(i));
    return out;
}

// The position of the app with this bundle name, or apps_count().
std::uint64_t find_bundle(const std::string& bundle) {
    for (std::uint64_t i = 0; i < apps_count(); ++i) {
        if (bundle == apps_bundle_name(i)) return i;
    }
    return apps_count();
}

TEST(Apps, MissingDirectoryGivesNoApps) {
    fixture::Root root;
    EXPECT_EQ(apps_scan("/apps", false), 0u);
    std::uint64_t out[4];
    EXPECT_EQ(apps_search("", out, 4), 0u);
    EXPECT_STREQ(apps_title(0), "");
    EXPECT_EQ(apps_icon(0), 0u);
    EXPECT_EQ(apps_slot(0, 0), 0u);
}

// A transient error (-11, -4) of the directory's open or read is met by asking again, a
// bounded number of times; a lasting one (or any other error) ends the scan with the
// apps read so far, and one line, always written, says the directory could not be read.
TEST(AppsFault, TransientDirectoryErrorsAreRetriedLastingOnesReported) {
    struct Case {
        const char* name;
        std::uint32_t call;  // failing call
        plat::kres err;
        int skip, times;
        std::uint64_t apps;   // apps found (of 3)
        std::uint64_t tries;  // calls of the failing kind
        const char* line;     // standard output
    } cases[] = {
        {"read_again_once", plat::L_GETDENTS64, plat::e::AGAIN, 0, 1, 3, 3, ""},
        {"read_interrupted_once", plat::L_GETDENTS64, plat::e::INTR, 0, 1, 3, 3, ""},
        {"read_again_thrice", plat::L_GETDENTS64, plat::e::AGAIN, 0, 3, 3, 5, ""},
        {"read_again_always", plat::L_GETDENTS64, plat::e::AGAIN, 0, -1, 0, APPS_SCAN_TRIES,
         "appdir: /apps nicht lesbar: Fehler -11\n"},
        {"read_io_once", plat::L_GETDENTS64, plat::e::IO, 0, 1, 0, 1,
         "appdir: /apps nicht lesbar: Fehler -5\n"},
        {"open_again_once", plat::L_OPEN, plat::e::AGAIN, 0, 1, 3, 2 + 3 + 3, ""},
        {"open_denied", plat::L_OPEN, plat::e::ACCES, 0, 1, 0, 1,
         "appdir: /apps nicht lesbar: Fehler -13\n"},
    };
    for (const Case& c : cases) {
        fixture::Root root;
        for (const char* b : {"a.bdl", "b.bdl", "c.bdl"}) root.bundle(b, "name=App\n");
        root.kernel().fail_call(c.call, c.err, c.skip, c.times);
        std::uint64_t n = 0;
        const std::string out = fixture::capture_stdout([&] { n = apps_scan("/apps", false); });
        EXPECT_EQ(n, c.apps) << c.name;
        EXPECT_EQ(out, c.line) << c.name;
        // Reads: one per batch and one for the end; opens: the directory's, then each
        // bundle's INFO and symbol.
        EXPECT_EQ(root.kernel().count(c.call), c.tries) << c.name;
    }

    // A missing directory is reported too; a read that fails for good after the first
    // batch keeps that batch's apps.
    fixture::Root none;
    EXPECT_EQ(fixture::capture_stdout([] { apps_scan("/apps", false); }),
              "appdir: /apps nicht lesbar: Fehler -2\n");
    fixture::Root many;
    for (int i = 0; i < 20; ++i)
        many.bundle("long-bundle-name-number-" + std::to_string(100 + i) + ".bdl", "name=L\n");
    many.kernel().fail_call(plat::L_GETDENTS64, plat::e::IO, 1, -1);
    std::uint64_t n = 0;
    EXPECT_EQ(fixture::capture_stdout([&] { n = apps_scan("/apps", false); }),
              "appdir: /apps nicht lesbar: Fehler -5\n");
    EXPECT_GT(n, 0u);
    EXPECT_LT(n, 20u);
}

TEST(Apps, WhichEntriesAreBundles) {
    fixture::Root root;
    root.bundle(".bdl", "name=Four bytes\n");
    root.bundle("x.bdl", "name=X\n");
    root.bundle("y.bdlx", "name=Y\n");
    root.bundle("z.BDL", "name=Z\n");
    root.put("/apps/file.bdl", "name=not a directory\n");
    EXPECT_EQ(apps_scan("/apps", false), 1u);
    EXPECT_STREQ(apps_title(0), "X");
    EXPECT_STREQ(apps_bundle_name(0), "x.bdl");
    EXPECT_STREQ(apps_start_path(0), "/apps/x.bdl/start");
    EXPECT_STREQ(reinterpret_cast<const char*>(apps_slot(0, 7)), "/apps/x.bdl/symbol");
}

TEST(Apps, InfoRules) {
    fixture::Root root;
    root.put("/etc/nocalc", "");
    struct Case {
        const char* bundle;
        const char* info;
        bool listed;
    } cases[] = {
        {"spaced.bdl", "name = Calc\n", false},  // defines the key "name "
        {"noname.bdl", "info=only info\n", false},
        {"empty.bdl", "", false},
        {"emptyname.bdl", "name=\n", true},
        {"hidden1.bdl", "name=Hide1\nhideif=/etc/nocalc\n", false},
        {"hidden2.bdl", "name=Hide2\nhideif=/etc/missing\n", true},
        {"hidden3.bdl", "name=Hide3\nhideif=/\n", true},      // 1 byte: ignored
        {"hidden4.bdl", "name=Hide4\nhideif=/etc\n", false},  // a directory exists
        {"hidden5.bdl", "name=Hide5\nhideif=/etc/missing\nhideif=/etc/nocalc\n", false},
        {"comment.bdl", "#name=Commented\n", false},
        {"crlf.bdl", "name=Crlf\r\n", true},
    };
    for (const Case& c : cases) root.bundle(c.bundle, c.info);
    apps_scan("/apps", false);
    for (const Case& c : cases) {
        EXPECT_EQ(find_bundle(c.bundle) < apps_count(), c.listed) << c.bundle;
    }
    EXPECT_STREQ(apps_title(find_bundle("crlf.bdl")), "Crlf\r");  // values are not trimmed
    EXPECT_STREQ(apps_title(find_bundle("emptyname.bdl")), "");
}

TEST(Apps, FieldRules) {
    fixture::Root root;
    struct Case {
        const char* bundle;
        const char* info;
        std::uint64_t icon, net1, hidden;
    } cases[] = {
        {"a.bdl", "name=A\nicon=#a1b2c3\n", 0xA1B2C3, 0, 0},
        {"b.bdl", "name=B\nicon=a1 b2 C3\n", 0xA1B2C3, 0, 0},
        {"c.bdl", "name=C\nicon=0xa1b2c3\n", 0, 0, 0},  // seven digits
        {"d.bdl", "name=D\nicon=12345\n", 0, 0, 0},
        {"e.bdl", "name=E\nnet=none\n", 0, 4, 0},
        {"f.bdl", "name=F\nnet=Real\n", 0, 0, 0},
        {"g.bdl", "name=G\nnet=filtered\nnet=bogus\n", 0, 2, 0},
        {"h.bdl", "name=H\nnet=real\n", 0, 1, 0},
        {"i.bdl", "name=I\nnet=none\r\n", 0, 0, 0},
        {"j.bdl", "name=J\nmenu=hidden\n", 0, 0, 1},
        {"k.bdl", "name=K\nmenu=hide\n", 0, 0, 0},
        {"l.bdl", "name=L\nmenu=hXXXXX\nmenu=shown\n", 0, 0, 0},  // the last line counts
        {"m.bdl", "name=M\nmenu=hiddenly\n", 0, 0, 1},
        {"n.bdl", "name=N\nicon=#000000\n", 0, 0, 0},  // black: a colour, see below
    };
    for (const Case& c : cases) root.bundle(c.bundle, c.info);
    ASSERT_EQ(apps_scan("/apps", false), std::size(cases));
    for (const Case& c : cases) {
        const std::uint64_t p = find_bundle(c.bundle);
        EXPECT_EQ(apps_icon_colour(p), c.icon) << c.bundle;
        // No symbol: the colour; a given black carries the colour mark (0 is no icon).
        const bool black = std::string(c.bundle) == "n.bdl";
        EXPECT_EQ(apps_icon(p), black ? TK_ICON_COLOUR_MARK : c.icon) << c.bundle;
        EXPECT_EQ(apps_slot(p, 8), c.net1) << c.bundle;
        EXPECT_EQ(apps_slot(p, 9), c.hidden) << c.bundle;
    }
}

TEST(Apps, TextsKeysAndLastValueWins) {
    fixture::Root root;
    root.bundle("calc.bdl",
                "name=Calculator\ninfo=Sums\nkeys=math rechnen\nfassung=1.2\n"
                "info=Arithmetic\n");
    apps_scan("/apps", false);
    EXPECT_STREQ(apps_title(0), "Calculator");
    EXPECT_STREQ(apps_info(0), "Arithmetic");
    EXPECT_STREQ(apps_keys(0), "math rechnen");
    EXPECT_STREQ(reinterpret_cast<const char*>(apps_slot(0, 6)), "1.2");
    apps_scan("/apps", true);  // no-keys: the search words are not used
    EXPECT_STREQ(apps_keys(0), "");
    std::uint64_t out[2];
    EXPECT_EQ(apps_search("rechnen", out, 2), 0u);
}

TEST(Apps, SortedByNameBytes) {
    fixture::Root root;
    root.bundle("z.bdl", "name=alpha\n");
    root.bundle("y.bdl", "name=Zeta\n");
    root.bundle("x.bdl", "name=Zeta2\n");
    root.bundle("w.bdl", "name=\xc3\xa4pfel\n");
    root.bundle("v.bdl", "name=Zeta\n");  // equal names keep the scan (name) order
    apps_scan("/apps", false);
    EXPECT_EQ(titles(),
              (std::vector<std::string>{"Zeta", "Zeta", "Zeta2", "alpha", "\xc3\xa4pfel"}));
    EXPECT_STREQ(apps_bundle_name(0), "v.bdl");
    EXPECT_STREQ(apps_bundle_name(1), "y.bdl");
}

TEST(Apps, AtMost24AppsAndTheWholeDirectoryIsRead) {
    fixture::Root root;
    for (int i = 0; i < 30; ++i) {
        char b[32];
        std::snprintf(b, sizeof b, "app%02d.bdl", i % 100);
        root.bundle(b, "name=App " + std::to_string(i) + "\n");
    }
    root.bundle("app05.bdl", "nothing\n");  // rejected: its record is reused
    EXPECT_EQ(apps_scan("/apps", false), 24u);
    EXPECT_STREQ(apps_bundle_name(0), "app00.bdl");
    EXPECT_EQ(find_bundle("app05.bdl"), 24u);
    EXPECT_LT(find_bundle("app24.bdl"), 24u);
    EXPECT_EQ(find_bundle("app25.bdl"), 24u);
}

TEST(Apps, CatalogTitlesAndInfo) {
    fixture::Root root;
    root.put("/usr/share/locale/en/messages", "calc.title=Calculator Pro\ncalc.info=Adds things\n");
    catalog_init();
    root.bundle("calc.bdl", "name=Calc\ninfo=plain\n");
    root.bundle("calc.old.bdl", "name=Old calc\n");
    root.bundle("other.bdl", "name=Other\ninfo=Its own\n");
    root.bundle(".hidden.bdl", "name=Dot\n");  // empty id: no lookup
    apps_scan("/apps", false);
    const std::uint64_t calc = find_bundle("calc.bdl"), old = find_bundle("calc.old.bdl");
    EXPECT_STREQ(apps_title(calc), "Calculator Pro");
    EXPECT_STREQ(apps_info(calc), "Adds things");
    EXPECT_STREQ(apps_title(old), "Calculator Pro");  // the same bundle id
    EXPECT_STREQ(apps_title(find_bundle("other.bdl")), "Other");
    EXPECT_STREQ(apps_info(find_bundle("other.bdl")), "Its own");
    EXPECT_STREQ(apps_title(find_bundle(".hidden.bdl")), "Dot");
    // The search matches the translated title.
    std::uint64_t out[8];
    EXPECT_EQ(apps_search("pro", out, 8), 2u);
}

TEST(Apps, Search) {
    fixture::Root root;
    root.bundle("calc.bdl", "name=Calculator\ninfo=Arithmetic\n");
    root.bundle("files.bdl", "name=Files\nkeys=folder explorer\n");
    root.bundle("secret.bdl", "name=Secret\nmenu=hidden\n");
    root.bundle("umlaut.bdl", "name=\xc3\x84pfel\n");
    apps_scan("/apps", false);
    std::uint64_t out[8];
    struct Case {
        const char* q;
        std::vector<std::string> want;
    } cases[] = {
        {"", {"Calculator", "Files", "\xc3\x84pfel"}},  // hidden apps left out
        {"CALC", {"Calculator"}},
        {"ithm", {"Calculator"}},  // info line
        {"EXPLORER", {"Files"}},   // search words
        {"secret", {"Secret"}},    // a search finds hidden apps
        {"\xc3\xa4", {}},          // no Unicode case folding
        {"\xc3\x84", {"\xc3\x84pfel"}},
        {"e", {"Calculator", "Files", "Secret", "\xc3\x84pfel"}},  // "Arithmetic"
        {"Calculator and more", {}},
    };
    for (const Case& c : cases) {
        const std::uint64_t n = apps_search(c.q, out, 8);
        std::vector<std::string> got;
        for (std::uint64_t i = 0; i < n; ++i) got.push_back(apps_title(out[i]));
        EXPECT_EQ(got, c.want) << "query [" << c.q << "]";
    }
    EXPECT_EQ(apps_search("", out, 2), 2u);  // capacity
    EXPECT_EQ(apps_search("", out, 0), 0u);
}

TEST(Apps, OverlongInfoWarnsAlwaysAndUsesTheFirst8191Bytes) {
    fixture::Root root;
    std::string info = "name=Long\n#" + std::string(9000, 'x') + "\nname=Late\n";
    root.bundle("long.bdl", info);
    const std::string out = fixture::capture_stdout([] { apps_scan("/apps", false); });
    EXPECT_EQ(out, "appdir: INFO l\xc3\xa4nger als 8191 Oktette: /apps/long.bdl/INFO\n");
    ASSERT_EQ(apps_count(), 1u);
    EXPECT_STREQ(apps_title(0), "Long");

    // 8,190 bytes: no warning.
    fixture::Root root2;
    std::string fits = "name=Fits\n#";
    fits += std::string(8190 - fits.size() - 1, 'y') + "\n";
    ASSERT_EQ(fits.size(), 8190u);
    root2.bundle("fits.bdl", fits);
    EXPECT_EQ(fixture::capture_stdout([] { apps_scan("/apps", false); }), "");
}

TEST(Apps, StringPoolFull) {
    fixture::Root root;
    // p0 and p1 take 8,050 pool bytes each; p2's long name no longer fits.
    root.bundle("p0.bdl", "name=N0\ninfo=" + std::string(8000, 'i') + "\n");
    root.bundle("p1.bdl", "name=N1\ninfo=" + std::string(8000, 'i') + "\n");
    root.bundle("p2.bdl", "name=" + std::string(240, 'n') + "\n");
    EXPECT_EQ(apps_scan("/apps", false), 3u);
    // An app whose name did not fit is still listed, with an empty name sorting first.
    EXPECT_STREQ(apps_title(0), "");
    EXPECT_STREQ(apps_bundle_name(0), "p2.bdl");
    EXPECT_STREQ(apps_start_path(0), "/apps/p2.bdl/start");
    EXPECT_STREQ(apps_title(1), "N0");
}

TEST(Apps, LongBundlePathsAreSkipped) {
    fixture::Root root;
    // "/apps/" + name: 119 bytes is kept, 120 is skipped.
    const std::string ok = std::string(113 - 4, 'o') + ".bdl";
    const std::string bad = std::string(114 - 4, 'b') + ".bdl";
    ASSERT_EQ(6 + ok.size(), 119u);
    root.bundle(ok, "name=Ok\n");
    root.bundle(bad, "name=Bad\n");
    EXPECT_EQ(apps_scan("/apps", false), 1u);
    EXPECT_EQ(std::string(apps_start_path(0)), "/apps/" + ok + "/start");
}

TEST(Apps, Symbols) {
    fixture::Root root;
    struct Case {
        const char* bundle;
        std::vector<unsigned char> sym;
        bool bitmap;
    } cases[] = {
        {"full.bdl", fixture::symbol(32, 32, 4096), true},
        {"header.bdl", fixture::symbol(16, 16, 0), true},  // missing pixels read as zero
        {"wide.bdl", fixture::symbol(64, 16, 4096), true},
        {"bad.bdl", {'Z', 'Y', 'M', 'X', 1, 0, 0, 0, 1, 0, 0, 0}, false},
        {"short.bdl", {'Z', 'Y', 'M'}, false},
        {"zero.bdl", fixture::symbol(0, 16, 0), false},
        {"tall.bdl", fixture::symbol(1, 65, 260), false},
    };
    for (const Case& c : cases) {
        root.bundle(c.bundle, std::string("name=") + c.bundle + "\nicon=#102030\n");
        root.put_bytes(std::string("/apps/") + c.bundle + "/symbol", c.sym);
    }
    root.bundle("none.bdl", "name=none\nicon=#405060\n");
    apps_scan("/apps", false);
    for (const Case& c : cases) {
        const std::uint64_t icon = apps_icon(find_bundle(c.bundle));
        if (!c.bitmap) {
            EXPECT_EQ(icon, 0x102030u) << c.bundle;
            continue;
        }
        ASSERT_GT(icon, 0xFFFFFFu) << c.bundle;
        const unsigned char* rec = reinterpret_cast<const unsigned char*>(icon);
        EXPECT_EQ(std::string(rec, rec + 4), "ZYMB");
        EXPECT_EQ(rec[12], c.sym.size() > 12 ? 0x80 : 0) << c.bundle;
        EXPECT_EQ(rec[APPS_SYMBOL_BYTES - 1], c.sym.size() >= APPS_SYMBOL_BYTES ? 0x80 : 0);
    }
    EXPECT_EQ(apps_icon(find_bundle("none.bdl")), 0x405060u);
}

TEST(Apps, SymbolReadStopsAtTheBufferAndAfter64Reads) {
    fixture::Root root;
    root.bundle("big.bdl", "name=Big\n");
    std::vector<unsigned char> sym = fixture::symbol(32, 32, 4096);
    sym.insert(sym.end(), 5000, 0xEE);  // longer than the buffer
    root.put_bytes("/apps/big.bdl/symbol", sym);
    unsigned char buf[APPS_SYMBOL_BYTES + 8] = {};
    EXPECT_EQ(apps_read_symbol("/apps/big.bdl", "symbol", buf, APPS_SYMBOL_BYTES),
              APPS_SYMBOL_BYTES);
    EXPECT_EQ(buf[APPS_SYMBOL_BYTES], 0);
    // Reads of 10 bytes: 64 reads bring 640 bytes.
    root.kernel().short_reads("/apps/big.bdl/symbol", 10);
    EXPECT_EQ(apps_read_symbol("/apps/big.bdl", "symbol", buf, APPS_SYMBOL_BYTES), 640u);
}

// A symbol whose header describes more pixels than its 1,024-pixel buffer holds (the
// toolkit draws up to 64 x 64) gives the colour icon, so nothing reads past the buffer.
TEST(AppsFault, OversizedSymbolFallsBackToTheColour) {
    fixture::Root root;
    struct Case {
        const char* bundle;
        std::uint32_t w, h;
    } cases[] = {
        {"s64.bdl", 64, 64}, {"s40.bdl", 40, 40}, {"s33.bdl", 33, 32}, {"s1025.bdl", 1025, 1}};
    for (const Case& c : cases) {
        root.bundle(c.bundle, "name=x\nicon=#abcdef\n");
        root.put_bytes(std::string("/apps/") + c.bundle + "/symbol",
                       fixture::symbol(c.w, c.h, std::size_t{c.w} * c.h * 4));
    }
    apps_scan("/apps", false);
    for (const Case& c : cases) EXPECT_EQ(apps_icon(find_bundle(c.bundle)), 0xABCDEFu) << c.bundle;
}

// "hideif" tests existence with stat: a FIFO named there rejects the bundle and is never
// opened (opening it would block start-up), and a path that exists but cannot be opened
// rejects it as well.
TEST(AppsFault, HideifUsesStatNotOpen) {
    fixture::Root root;
    root.mkfifo("/run/pipe");
    root.put("/etc/locked", "x");
    // Should anything try to open these, it fails at once instead of blocking.
    root.kernel().fail("/run/pipe", plat::sim::Op::Open, plat::e::ACCES);
    root.kernel().fail("/etc/locked", plat::sim::Op::Open, plat::e::ACCES);
    root.bundle("fifo.bdl", "name=Fifo\nhideif=/run/pipe\n");
    root.bundle("locked.bdl", "name=Locked\nhideif=/etc/locked\n");
    root.bundle("shown.bdl", "name=Shown\nhideif=/run/nothing\n");
    EXPECT_EQ(apps_scan("/apps", false), 1u);
    EXPECT_STREQ(apps_title(0), "Shown");
    EXPECT_TRUE(root.kernel().open_fds().empty());
}

}  // namespace
