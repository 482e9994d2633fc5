// The app directory: the bundles /apps/<name>.bdl, scanned once, listed sorted by their
// INFO names. Every accessor takes a position in that sorted list (the app id).
#pragma once

#include <cstdint>

constexpr std::uint64_t APPS_MAX = 24;
constexpr std::uint64_t APPS_POOL = 16384;
constexpr std::uint64_t APPS_INFO_MAX = 8191;  // bytes of INFO read
// A bundle's symbol buffer: the 12-byte header and 4,096 bytes (1,024 pixels).
constexpr std::uint64_t APPS_SYMBOL_BYTES = 4108;
constexpr std::uint64_t APPS_SYMBOL_PIXELS = 1024;
constexpr std::uint64_t APPS_SYMBOL_SIDE = 64;  // largest width or height the toolkit draws
// A bundle directory path longer than this is skipped: its start and symbol paths
// would have to be cut.
constexpr std::uint64_t APPS_PATH_MAX = 119;
// Tries of the directory's open and of each directory read that answer a transient
// error (-11, -4) before the error counts as lasting.
constexpr std::uint64_t APPS_SCAN_TRIES = 4;
// Network-view modes as INFO "net" lines and the per-user netview files spell them:
// 0 "real", 1 "filtered", 2 "faked", 3 "none"; NETVIEW_NONE stands for no mode.
constexpr std::uint64_t NETVIEW_NONE = 9;

// One app: ten pointer-size words in this order.
struct AppEntry {
    const char* name;      // INFO "name": the sort key and fallback title
    const char* info;      // INFO "info"
    const char* start;     // bundle path + "/start"
    std::uint64_t icon;    // INFO "icon": 0xRRGGBB, 0 none
    const char* keys;      // INFO "keys": search words
    const char* bundle;    // directory entry name, e.g. calc.bdl
    const char* fassung;   // INFO "fassung": stored only
    const char* symbol;    // bundle path + "/symbol": stored only
    std::uint64_t net1;    // 0 not set, else the INFO "net" mode + 1
    std::uint64_t hidden;  // 1 when INFO "menu" hides the app from the full list
};
static_assert(sizeof(AppEntry) == 10 * sizeof(std::uint64_t));

// The bitmap icon record of a bundle ("ZYMB", u32 width, u32 height, RGBA pixels).
struct AppSymbol {
    unsigned char bytes[APPS_SYMBOL_BYTES];
};

// Scans the directory and builds the list; answers the app count. A directory that
// cannot be opened or read to its end is reported on standard output in one line
// ("appdir: <dir> nicht lesbar: Fehler -<n>"); the apps read before the error are kept.
std::uint64_t apps_scan(const char* dir, bool no_keys) noexcept;
std::uint64_t apps_count() noexcept;
// Empties the list, as before any scan (tests).
void apps_reset() noexcept;
// Positions of the matching apps in list order, at most cap; answers the count.
std::uint64_t apps_search(const char* query, std::uint64_t* out, std::uint64_t cap) noexcept;
const char* apps_title(std::uint64_t pos) noexcept;
const char* apps_info(std::uint64_t pos) noexcept;
const char* apps_start_path(std::uint64_t pos) noexcept;
// The icon handle: the address of the app's symbol record when it holds a drawable
// bitmap icon, else the INFO colour 0xRRGGBB (0 none; a given black is the toolkit's
// colour mark alone, TK_ICON_COLOUR_MARK). Beyond the list: 0.
std::uint64_t apps_icon(std::uint64_t pos) noexcept;
std::uint64_t apps_icon_colour(std::uint64_t pos) noexcept;
const char* apps_keys(std::uint64_t pos) noexcept;
const char* apps_bundle_name(std::uint64_t pos) noexcept;
// The raw word of AppEntry field 0..9; 0 beyond the list.
std::uint64_t apps_slot(std::uint64_t pos, std::uint64_t field) noexcept;
const char* apps_text_or_empty(const char* text) noexcept;
// The network-view mode of the word the counted bytes spell exactly, or NETVIEW_NONE.
std::uint64_t apps_net_word(const char* bytes, std::uint64_t len) noexcept;

// Internal operations, declared for tests and fuzz targets.
bool apps_read_info(const char* path, std::uint64_t rec) noexcept;
std::uint64_t apps_read_symbol(const char* dir, const char* file, unsigned char* buf,
                               std::uint64_t cap) noexcept;
bool apps_is_bundle(const char* name) noexcept;
const char* apps_pool_add(const char* bytes, std::uint64_t len) noexcept;
bool apps_key_eq(const char* bytes, std::uint64_t len, const char* word) noexcept;
std::uint64_t apps_hex_digit(unsigned char b) noexcept;
bool apps_contains(const char* text, const char* query) noexcept;
bool apps_matches(std::uint64_t pos, const char* query) noexcept;
unsigned char apps_fold(unsigned char b) noexcept;
// True when a symbol record holds the magic and a size the toolkit can draw from it
// without reading past its buffer.
bool apps_symbol_valid(const unsigned char* rec) noexcept;
