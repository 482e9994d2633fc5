// The locale message catalog: parsing, lookup and the choice of language.
#include "launcher/catalog.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/kcall.h"
#include "tests/launcher/fixture.h"

namespace {

// The cases put their catalogs at these two paths: EN supplies the base texts, and DE the texts
// that replace them once the language code is "de".
const char* EN = "/usr/share/locale/en/messages";
const char* DE = "/usr/share/locale/de/messages";

// Copies the result into a string so that a comparison looks at characters. Cases that call
// catalog_text directly and compare const char* values compare addresses instead, which is how
// they detect a missing key.
std::string text(const char* key) {
    return catalog_text(key);
}

TEST(Catalog, MissingEnglishCatalogReturnsTheKeyItself) {
    fixture::Root root;
    EXPECT_EQ(catalog_init(), 0u);
    const char* key = "launcher.hint";
    // Both sides are const char*, so this compares addresses: a miss hands back the caller's own
    // pointer, not a copy of the key.
    EXPECT_EQ(catalog_text(key), key);
}

TEST(Catalog, UnreadableEnglishCatalogLeavesNoEntries) {
    fixture::Root root;
    root.put(EN, "a=b\n");
    // The file exists with a valid line, so the empty result comes from the failing read and not
    // from a missing path.
    root.kernel().fail(EN, plat::sim::Op::Read, plat::e::IO);
    EXPECT_EQ(catalog_init(), 0u);
    EXPECT_EQ(text("a"), "a");
}

TEST(Catalog, EmptyEnglishCatalogLeavesNoEntries) {
    fixture::Root root;
    root.put(EN, "");
    EXPECT_EQ(catalog_init(), 0u);
    EXPECT_FALSE(catalog_switch("de"));  // never loaded
}

TEST(Catalog, LineRules) {
    fixture::Root root;
    // 191 bytes is the longest value kept whole. A longer one is cut to 191 bytes and then loses
    // its last character even if that is complete: 192 times 'w' leaves 190.
    const std::string v191(191, 'v');
    const std::string v192(192, 'w');
    const std::string two = "\xc3\xa4";  // a two-byte character
    std::string cat;
    cat += "a=value\n";
    cat += "b= value\n";
    cat += "  c  =  value\n";  // key trimmed, one space dropped after '='
    cat += "d=  v\n";          // two spaces: the value keeps one
    cat += "e\t=tab\n";        // a tab belongs to the key
    cat += "#f=comment\n";
    // Only a '#' in the first column starts a comment. Here a space comes first, so the line
    // counts and its key is trimmed to "#g".
    cat += " #g=not a comment\n";
    // The doubled backslash puts a backslash and an 'n' into the file, and the parser turns the
    // pair into a line feed. An unknown pair such as \q in the next line keeps both characters.
    cat += "h=a\\nb\n";
    cat += "i=a\\qb\n";
    cat += "j=a\\tb\\\\c\n";
    cat += "k=ends\\\n";  // a backslash that ends the line stays
    cat += "l=" + v191 + "\n";
    cat += "m=" + v192 + "\n";
    cat += "n=" + std::string(190, 'x') + two + "\n";   // 191st byte starts a character
    // The value has 189 + 2 + 1 = 192 bytes. The first 191 end after the two-byte character, yet
    // that character is dropped as well, which leaves the 189 'y'.
    cat += "o=" + std::string(189, 'y') + two + "z\n";  // 191 bytes end on a whole character
    // Only the line feed ends a line, so the carriage return stays in the value.
    cat += "p=crlf\r\n";
    // For a duplicate key the later line wins.
    cat += "q=first\n";
    cat += "q=second\n";
    cat += "no equals sign\n";
    cat += " =empty key\n";
    // 47 bytes is the longest key accepted; a line with a 48-byte key is dropped whole, not stored
    // under a shortened key.
    cat += std::string(48, 'K') + "=too long\n";
    cat += std::string(47, 'L') + "=longest\n";
    // The first '=' splits the line, and later ones belong to the value.
    cat += "r=x=y\n";
    cat += "s=";  // last line without a line feed, empty value
    root.put(EN, cat);
    catalog_init();

    struct Case {
        std::string key, want;
    } cases[] = {
        {"a", "value"},
        {"b", "value"},
        {"c", " value"},
        {"d", " v"},
        {"e\t", "tab"},
        {" #g", "<none>"},
        {"#g", "not a comment"},
        {"h", "a\nb"},
        {"i", "a\\qb"},
        {"j", "a\tb\\c"},
        {"k", "ends\\"},
        {"l", v191},
        {"m", std::string(190, 'w')},
        {"n", std::string(190, 'x')},
        {"o", std::string(189, 'y')},
        {"p", "crlf\r"},
        {"q", "second"},
        {std::string(47, 'L'), "longest"},
        {"r", "x=y"},
        {"s", ""},
    };
    for (const Case& c : cases) {
        const char* got = catalog_text(c.key.c_str());
        // Comparing addresses keeps a missing key apart from one with an empty value: "s" is found
        // and gives "". It works because c is a reference, so both c_str() calls return the same
        // pointer.
        const std::string have = got == c.key.c_str() ? "<none>" : std::string(got);
        EXPECT_EQ(have, c.want) << "key [" << c.key << "]";
    }
    // Lines that define nothing.
    for (const char* k : {"#f", "e", "", "no equals sign"}) {
        // An address comparison again. "e" misses because the stored key is "e" plus a tab, and ""
        // misses because a line with an empty key is dropped.
        EXPECT_EQ(catalog_text(k), k) << k;
    }
    const std::string k48(48, 'K');
    EXPECT_EQ(catalog_text(k48.c_str()), k48.c_str());
}

// Padding of 180 to 191 bytes before two three-byte characters gives values of 186 to 197 bytes.
// Up to 185 the value fits whole; from 186 on, the cut falls at a different place within the
// characters each time.
TEST(Catalog, ValueCutAtAnyUtf8Length) {
    // A value cut at 191 bytes never ends inside a character.
    fixture::Root root;
    const std::string three = "\xe2\x82\xac";  // a three-byte character
    std::string cat;
    for (int pad = 180; pad < 192; ++pad) {
        cat += "k" + std::to_string(pad) + "=" + std::string(pad, 'a') + three + three + "\n";
    }
    root.put(EN, cat);
    catalog_init();
    for (int pad = 180; pad < 192; ++pad) {
        const std::string key = "k" + std::to_string(pad);
        const std::string v = catalog_text(key.c_str());
        const std::string full = std::string(pad, 'a') + three + three;
        ASSERT_LE(v.size(), 191u);
        // Whatever was kept must be an unchanged prefix of the full value.
        EXPECT_EQ(full.compare(0, v.size(), v), 0) << key;
        if (v.size() < full.size()) {
            // A cut value gives up at least one byte of the 191. With padding 188 the limit falls
            // exactly between the two characters, and the first is still dropped, leaving 188.
            EXPECT_LE(v.size(), 190u);
            // The kept part ends on a character boundary.
            const unsigned char next = static_cast<unsigned char>(full[v.size()]);
            // UTF-8 continuation bytes have the top bits 10. If the first dropped byte is not one
            // of them, no character was split.
            EXPECT_NE(next & 0xC0, 0x80) << key;
        }
    }
}

TEST(Catalog, TableHoldsAtMost1024Keys) {
    fixture::Root root;
    std::string cat;
    // Writes key0 to key1024, one more than the table holds, so the last line is the one left out.
    for (int i = 0; i < 1025; ++i)
        cat += "key" + std::to_string(i) + "=v" + std::to_string(i) + "\n";
    root.put(EN, cat);
    EXPECT_EQ(catalog_init(), 1024u);
    EXPECT_EQ(text("key1023"), "v1023");
    EXPECT_EQ(text("key1024"), "key1024");
}

TEST(Catalog, ReadsAtMost65536Bytes) {
    fixture::Root root;
    std::string cat = "first=1\n";
    cat += "#" + std::string(65536 - cat.size() - 2 - 8, '.') + "\n";
    cat += "edge=22\n";  // ends exactly at byte 65,536
    cat += "late=3\n";
    ASSERT_EQ(cat.size(), 65536u + 7u);
    root.put(EN, cat);
    catalog_init();
    EXPECT_EQ(text("first"), "1");
    EXPECT_EQ(text("edge"), "22");
    EXPECT_EQ(text("late"), "late");
}

TEST(Catalog, HashIsFnv1a64) {
    // With no bytes to mix in, the result is the FNV-1a offset basis itself.
    EXPECT_EQ(catalog_hash("", 0), 0xcbf29ce484222325ull);
    EXPECT_EQ(catalog_hash("a", 1), 0xaf63dc4c8601ec8cull);
    EXPECT_EQ(catalog_hash("foobar", 6), 0x85944171f73967e8ull);
}

// One row of the language table. A null file is absent while "" creates an empty one, and the rows
// test both. The source is 1 for the user's own file, 2 for /etc/locale.conf and 0 for the
// fallback "en".
struct LangCase {
    const char* name;
    const char* user_locale;  // null: no file
    const char* locale_conf;  // null: no file
    const char* want_code;
    std::uint64_t want_source;
};

// googletest finds this by argument-dependent lookup and prints the case name in place of the
// struct's raw bytes.
void PrintTo(const LangCase& c, std::ostream* os) {
    *os << c.name;
}

class CatalogLanguage : public testing::TestWithParam<LangCase> {};

// The simulated process runs as id 1000, which /etc/passwd maps to anna. That name leads to
// /users/anna/config/locale, and /etc/locale.conf decides only if the user's file gives no code.
TEST_P(CatalogLanguage, Choice) {
    const LangCase& c = GetParam();
    plat::sim::Config cfg;
    cfg.ruid = 1000;
    fixture::Root root(cfg);
    root.put("/etc/passwd", "root:x:0:0::/:/bin/sh\nanna:x:1000:1000::/users/anna:/bin/sh\n");
    if (c.user_locale) root.put("/users/anna/config/locale", c.user_locale);
    if (c.locale_conf) root.put("/etc/locale.conf", c.locale_conf);
    // Room for seven characters and the terminator, which is why "abcdefghij" comes back as
    // "abcdefg".
    char code[8] = "?";
    EXPECT_EQ(catalog_choose_lang(code), c.want_source);
    EXPECT_STREQ(code, c.want_code);
}

// A '-', '_' or upper-case letter ends the code, so "de-AT" gives "de" and "DE" gives none. In
// /etc/locale.conf the first lang line settles the matter even when its value is empty: the later
// lang=fr is not used.
INSTANTIATE_TEST_SUITE_P(
    Cases, CatalogLanguage,
    testing::Values(LangCase{"user_de", "de\n", nullptr, "de", 1},
                    LangCase{"user_upper_gives_none", "DE\n", nullptr, "en", 0},
                    LangCase{"user_de_AT", "de-AT", nullptr, "de", 1},
                    LangCase{"user_long_code", "abcdefghij", nullptr, "abcdefg", 1},
                    LangCase{"user_first_over_system", "fr", "lang=de\n", "fr", 1},
                    LangCase{"system_spaces", nullptr, "  lang = de_DE.UTF-8\n", "de", 2},
                    LangCase{"system_comment_skipped", nullptr, "# lang=fr\nlang=it\n", "it", 2},
                    LangCase{"system_first_lang_decides", nullptr, "lang=\nlang=fr\n", "en", 0},
                    LangCase{"system_other_key_skipped", nullptr, "language=fr\nlang\t=\tpt\n",
                             "pt", 2},
                    LangCase{"empty_user_file_falls_back", "", "lang=nl\n", "nl", 2},
                    LangCase{"nothing", nullptr, nullptr, "en", 0}),
    [](const testing::TestParamInfo<LangCase>& i) { return std::string(i.param.name); });

TEST(Catalog, LanguageOverridesOnlyEnglishKeys) {
    plat::sim::Config cfg;
    cfg.ruid = 1000;
    fixture::Root root(cfg);
    root.put("/etc/passwd", "anna:x:1000:1000::/users/anna:/bin/sh\n");
    root.put("/users/anna/config/locale", "de\n");
    root.put(EN, "greet=Hello\nbye=Goodbye\n");
    root.put(DE, "greet=Hallo\nonly.de=Nur deutsch\n");
    // The count covers the English keys alone. "only.de" adds no entry, so looking it up below
    // returns the key.
    EXPECT_EQ(catalog_init(), 2u);
    EXPECT_EQ(text("greet"), "Hallo");
    EXPECT_EQ(text("bye"), "Goodbye");
    EXPECT_EQ(text("only.de"), "only.de");
    // Switching back restores every English text.
    EXPECT_TRUE(catalog_switch("en"));
    EXPECT_EQ(text("greet"), "Hello");
    // A switch to a language without a catalog fails and leaves the current texts in place.
    EXPECT_FALSE(catalog_switch("xx"));
    EXPECT_EQ(text("greet"), "Hello");
}

TEST(Catalog, MissingLanguageCatalogKeepsEnglish) {
    plat::sim::Config cfg;
    cfg.ruid = 1000;
    fixture::Root root(cfg);
    root.put("/etc/passwd", "anna:x:1000:1000::/users/anna:/bin/sh\n");
    root.put("/users/anna/config/locale", "sv");
    root.put(EN, "greet=Hello\n");
    // The user's code "sv" has no messages file, so nothing replaces the English texts.
    catalog_init();
    EXPECT_EQ(text("greet"), "Hello");
}

TEST(Catalog, PasswdNameRules) {
    fixture::Root root;
    root.put("/etc/passwd",
             ":x:5:5::/:/bin/sh\n"  // empty name never matches
             "nodigits:x::1::\n"
             "x1000x:x:1000x:1::\n"  // digits up to the first non-digit
             "second:x:1000:1::\n"
             "toolong" +
                 std::string(40, 'n') +
                 ":x:7:7::\n"
                 "big:x:99999999999999999999999:1::\n");
    char name[40];
    EXPECT_FALSE(catalog_passwd_name(5, name, sizeof name));
    // The id field "1000x" is read as 1000, and this line comes before "second", so the first
    // match wins.
    EXPECT_TRUE(catalog_passwd_name(1000, name, sizeof name));
    EXPECT_STREQ(name, "x1000x");
    EXPECT_TRUE(catalog_passwd_name(7, name, sizeof name));
    // The buffer takes 39 bytes and a terminator: 7 from "toolong" and 32 of the 40 'n'.
    EXPECT_EQ(std::string(name), "toolong" + std::string(32, 'n'));  // first 39 bytes
    // A number too large for 64 bits matches no id.
    EXPECT_FALSE(catalog_passwd_name(0x2c7e14af67fffffull, name, sizeof name));
}

// The language choice reads as much of /etc/passwd as the user database does: a user
// listed after the first 1,023 bytes still gets their language.
TEST(CatalogFault, UserListedLateInPasswdGetsTheirLanguage) {
    plat::sim::Config cfg;
    cfg.ruid = 1000;
    fixture::Root root(cfg);
    std::string pw;
    // The filler users have ids from 2000 up, so none of them matches 1000, and anna's line starts
    // beyond byte 2,000.
    for (int i = 0; pw.size() < 2000; ++i) {
        pw += "user" + std::to_string(i) + ":x:" + std::to_string(2000 + i) + ":100::/:/bin/sh\n";
    }
    ASSERT_GT(pw.size(), 1023u);
    pw += "anna:x:1000:1000::/users/anna:/bin/sh\n";
    ASSERT_LT(pw.size(), 4095u);
    root.put("/etc/passwd", pw);
    root.put("/users/anna/config/locale", "de\n");
    root.put(EN, "greet=Hello\n");
    root.put(DE, "greet=Hallo\n");
    catalog_init();
    EXPECT_EQ(text("greet"), "Hallo");
}

// A user name that is "..", "." or holds a '/' is not joined into a path: such a user
// gets no language of their own, whatever lies where the path would lead.
TEST(CatalogFault, UnsafeUserNamesReadNoLocaleFile) {
    for (const char* name : {"..", ".", "a/b", "../users/other"}) {
        plat::sim::Config cfg;
        cfg.ruid = 1000;
        fixture::Root root(cfg);
        root.put("/etc/passwd", std::string(name) + ":x:1000:1000::/:/bin/sh\n");
        // Where "/users/" + name + "/config/locale" would resolve to.
        root.put("/config/locale", "de\n");
        // Together with the line above, these files lie where "..", ".", "a/b" and
        // "../users/other" would lead, in that order. Reading any of them would give "de" and
        // source 1 instead of the fallback.
        root.put("/users/config/locale", "de\n");
        root.put("/users/a/b/config/locale", "de\n");
        root.put("/users/other/config/locale", "de\n");
        char code[8];
        EXPECT_EQ(catalog_choose_lang(code), 0u) << name;
        EXPECT_STREQ(code, "en") << name;
    }
}

}  // namespace
