// The app directory.
#include "launcher/apps.h"

#include "launcher/catalog.h"
#include "launcher/toolkit.h"
#include "platform/fs.h"

namespace {

// Records lie in the order the scan accepted them, and g_symbols and g_icon_given share that
// index. g_order maps a position in the name-sorted list to a record index, so sorting moves only
// these numbers while records and symbol buffers stay put. Only the first g_count elements count.
AppEntry g_apps[APPS_MAX];
std::uint64_t g_count = 0;
std::uint64_t g_order[APPS_MAX];
AppSymbol g_symbols[APPS_MAX];
// Whether the record's INFO gave an icon colour: black is the word 0, which means no icon.
bool g_icon_given[APPS_MAX];
char g_pool[APPS_POOL];
// Texts are not freed singly: a new scan or a reset sets this to 0 and later texts overwrite the
// old ones, so pointers into the pool must not be kept across either.
std::uint64_t g_pool_used = 0;
// While set, apps_keys answers "", which also takes the search words out of matching; the records
// still hold them.
bool g_no_keys = false;
char g_title_key[64];
char g_info_key[64];
char g_info_buf[APPS_INFO_MAX + 1];

const char EMPTY[] = "";
// The network-view mode words, in mode order.
const char* const NET_WORDS[4] = {"real", "filtered", "faked", "none"};

std::uint64_t text_len(const char* s) noexcept {
    std::uint64_t n = 0;
    while (s[n] != 0) ++n;
    return n;
}

// Appends a NUL-terminated text to out at *k while it stays below cap; false when the
// text did not fit.
bool append(char* out, std::uint64_t* k, std::uint64_t cap, const char* text) noexcept {
    // On a miss the bytes that fitted stay in out and *k counts them, but no NUL follows. With cap
    // 64 the last text byte can land at index 62, which leaves 63 for the NUL.
    for (; *text != 0; ++text) {
        if (*k + 1 >= cap) return false;
        out[(*k)++] = *text;
    }
    out[*k] = 0;
    return true;
}

std::uint32_t le32(const unsigned char* p) noexcept {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// A transient error: the call may succeed when made again.
bool transient(plat::kres r) noexcept {
    return r == plat::e::AGAIN || r == plat::e::INTR;
}

// The line that says the app directory could not be read (always written, tracing or
// not): without it the menu would stay empty, or short of apps, for the whole session
// with no word why.
void report_unreadable(const char* dir, plat::kres err) noexcept {
    char line[200];
    std::uint64_t k = 0;
    // The cap of 176 keeps room for the number: the texts end after 175 bytes at most, then come
    // up to 19 digits and the newline. A long directory name is cut, yet the error number still
    // appears.
    append(line, &k, sizeof line - 24, "appdir: ");
    append(line, &k, sizeof line - 24, dir);
    append(line, &k, sizeof line - 24, " nicht lesbar: Fehler -");
    char digits[24];
    std::uint64_t n = 0;
    // Negating in unsigned arithmetic gives the magnitude without signed overflow, even for the
    // smallest value: -13 becomes 13.
    std::uint64_t m = err < 0 ? 0 - static_cast<std::uint64_t>(err) : 0;
    do {
        digits[n++] = static_cast<char>('0' + m % 10);
        m /= 10;
    } while (m != 0);
    while (n > 0) line[k++] = digits[--n];
    line[k++] = '\n';
    plat::sys_write(plat::FD_STDOUT, line, k);
}

// A position past the list gives nullptr, which the accessors turn into "" or 0. apps_icon makes
// the same check itself because it needs the record index.
const AppEntry* entry_at(std::uint64_t pos) noexcept {
    return pos < g_count ? &g_apps[g_order[pos]] : nullptr;
}

// Unsigned byte order; an absent text counts as "".
bool name_less(const char* a, const char* b) noexcept {
    if (a == nullptr) a = EMPTY;
    if (b == nullptr) b = EMPTY;
    for (;; ++a, ++b) {
        const unsigned char x = static_cast<unsigned char>(*a);
        const unsigned char y = static_cast<unsigned char>(*b);
        if (x != y) return x < y;
        if (x == 0) return false;
    }
}

// The catalog text of "<bundle id><suffix>", or the fallback; the id is the bundle
// name up to its first '.', at most max_id bytes.
const char* translated(const AppEntry* a, char* key, std::uint64_t max_id, const char* suffix,
                       const char* fallback) noexcept {
    const char* bundle = a->bundle != nullptr ? a->bundle : EMPTY;
    std::uint64_t k = 0;
    while (k < max_id && bundle[k] != 0 && bundle[k] != '.') {
        key[k] = bundle[k];
        ++k;
    }
    // The id is empty when the pool had no room for the bundle name or when that name begins with
    // '.'.
    if (k == 0) return apps_text_or_empty(fallback);
    key[k] = 0;
    // The id limits leave room for the suffix: 55 + 6 for ".title" and 56 + 5 for ".info" both
    // give 61, and the NUL still fits in 64. For calc.bdl the title key is "calc.title".
    append(key, &k, 64, suffix);
    // catalog_text answers its own argument for an unknown key, so comparing the addresses, not
    // the texts, tells a miss from a hit.
    const char* t = catalog_text(key);
    return t != key ? t : apps_text_or_empty(fallback);
}

}  // namespace

const char* apps_text_or_empty(const char* text) noexcept {
    return text != nullptr ? text : EMPTY;
}

// Copies the bytes and a NUL to the end of the used part. A text that does not fit gives nullptr
// and leaves the pool as it was, so a later, shorter one may still fit.
const char* apps_pool_add(const char* bytes, std::uint64_t len) noexcept {
    if (g_pool_used + len + 1 >= APPS_POOL) return nullptr;
    char* out = g_pool + g_pool_used;
    for (std::uint64_t i = 0; i < len; ++i) out[i] = bytes[i];
    out[len] = 0;
    g_pool_used += len + 1;
    return out;
}

// Matches exactly, without trimming or folding: "name " with a space before the '=' is not "name".
// Testing word[i] for 0 first keeps the loop inside the word when the bytes run longer.
bool apps_key_eq(const char* bytes, std::uint64_t len, const char* word) noexcept {
    for (std::uint64_t i = 0; i < len; ++i) {
        if (word[i] == 0 || word[i] != bytes[i]) return false;
    }
    return word[len] == 0;
}

std::uint64_t apps_net_word(const char* bytes, std::uint64_t len) noexcept {
    for (std::uint64_t m = 0; m < 4; ++m) {
        if (apps_key_eq(bytes, len, NET_WORDS[m])) return m;
    }
    return NETVIEW_NONE;
}

std::uint64_t apps_hex_digit(unsigned char b) noexcept {
    if (b >= '0' && b <= '9') return b - '0';
    if (b >= 'a' && b <= 'f') return b - 'a' + 10;
    if (b >= 'A' && b <= 'F') return b - 'A' + 10;
    return 16;
}

// Folds ASCII letters only. Bytes of a multi-byte UTF-8 character pass unchanged, so an umlaut
// matches only in the same case.
unsigned char apps_fold(unsigned char b) noexcept {
    return b >= 'A' && b <= 'Z' ? static_cast<unsigned char>(b - 'A' + 'a') : b;
}

bool apps_is_bundle(const char* name) noexcept {
    const std::uint64_t n = text_len(name);
    // The length test refuses a bare ".bdl" and keeps n - 4 from wrapping below zero.
    return n > 4 && name[n - 4] == '.' && name[n - 3] == 'b' && name[n - 2] == 'd' &&
           name[n - 1] == 'l';
}

bool apps_contains(const char* text, const char* query) noexcept {
    const std::uint64_t q = text_len(query);
    if (q == 0) return true;
    const std::uint64_t t = text_len(text);
    if (q > t) return false;
    for (std::uint64_t s = 0; s + q <= t; ++s) {
        std::uint64_t i = 0;
        while (i < q && apps_fold(static_cast<unsigned char>(text[s + i])) ==
                            apps_fold(static_cast<unsigned char>(query[i]))) {
            ++i;
        }
        if (i == q) return true;
    }
    return false;
}

// Answers whether the bundle belongs in the list: it needs a name line, and no hideif path may
// exist. The caller must have cleared the record, since absent keys leave their fields alone. A
// repeated key overwrites the earlier value, but an unknown net word or an icon without exactly
// six hex digits does not.
bool apps_read_info(const char* path, std::uint64_t rec) noexcept {
    const plat::kres fd = plat::sys_open(path, plat::O_RDONLY_);
    if (plat::is_err(fd)) return false;
    const plat::kres r = plat::sys_read(fd, g_info_buf, APPS_INFO_MAX);
    plat::sys_close(fd);
    if (r <= 0) return false;
    const std::uint64_t n = static_cast<std::uint64_t>(r);
    // A read that fills the limit may have cut the file, so it is reported; the bytes that were
    // read are still parsed.
    if (n >= APPS_INFO_MAX) {
        // Always written, tracing or not.
        char line[320];
        std::uint64_t k = 0;
        append(line, &k, sizeof line - 1, "appdir: INFO l\xc3\xa4nger als 8191 Oktette: ");
        append(line, &k, sizeof line - 1, path);
        line[k++] = '\n';
        plat::sys_write(plat::FD_STDOUT, line, k);
    }
    AppEntry& a = g_apps[rec];
    g_icon_given[rec] = false;
    bool named = false, hide = false;
    std::uint64_t s = 0;
    while (s < n) {
        std::uint64_t e = s;
        while (e < n && g_info_buf[e] != '\n') ++e;
        if (e > s && g_info_buf[s] != '#') {
            std::uint64_t eq = s;
            while (eq < e && g_info_buf[eq] != '=') ++eq;
            if (eq < e) {
                const char* key = g_info_buf + s;
                const std::uint64_t klen = eq - s;
                const char* val = g_info_buf + eq + 1;
                const std::uint64_t vlen = e - eq - 1;
                if (apps_key_eq(key, klen, "name")) {
                    a.name = apps_pool_add(val, vlen);
                    named = true;
                } else if (apps_key_eq(key, klen, "info")) {
                    a.info = apps_pool_add(val, vlen);
                } else if (apps_key_eq(key, klen, "keys")) {
                    a.keys = apps_pool_add(val, vlen);
                } else if (apps_key_eq(key, klen, "fassung")) {
                    a.fassung = apps_pool_add(val, vlen);
                } else if (apps_key_eq(key, klen, "menu")) {
                    a.hidden = vlen >= 6 && val[0] == 'h' ? 1 : 0;
                } else if (apps_key_eq(key, klen, "hideif")) {
                    // At most 62 bytes leave the last of p for the NUL; values outside the range
                    // are ignored. One existing path is enough to hide the app, and later hideif
                    // lines cannot undo it.
                    if (vlen >= 2 && vlen <= 62) {
                        // Existence is tested with stat: opening the path could block on
                        // a FIFO or act on a device.
                        char p[63];
                        for (std::uint64_t i = 0; i < vlen; ++i) p[i] = val[i];
                        p[vlen] = 0;
                        plat::KStat st;
                        if (!plat::is_err(plat::sys_stat(p, &st))) hide = true;
                    }
                } else if (apps_key_eq(key, klen, "net")) {
                    const std::uint64_t m = apps_net_word(val, vlen);
                    // Stored one higher so that 0 can mean not set: "faked" is mode 2 and gives 3.
                    // An unknown word comes back as 9 and is dropped.
                    if (m <= 3) a.net1 = m + 1;
                } else if (apps_key_eq(key, klen, "icon")) {
                    std::uint64_t colour = 0, digits = 0;
                    for (std::uint64_t i = 0; i < vlen; ++i) {
                        const std::uint64_t d = apps_hex_digit(static_cast<unsigned char>(val[i]));
                        if (d < 16) {
                            // Other characters are passed over, so "#FF8000" gives 0xFF8000.
                            // "0xFF8000" has seven digits with its leading 0 and is ignored; the
                            // count runs on past six to notice that, while the shifting stops.
                            if (digits < 6) colour = colour << 4 | d;
                            ++digits;
                        }
                    }
                    if (digits == 6) {
                        a.icon = colour;
                        g_icon_given[rec] = true;
                    }
                }
            }
        }
        s = e + 1;
    }
    return named && !hide;
}

std::uint64_t apps_read_symbol(const char* dir, const char* file, unsigned char* buf,
                               std::uint64_t cap) noexcept {
    // Holds 119 directory bytes, the '/', 15 bytes of file name and the NUL.
    char path[APPS_PATH_MAX + 1 + 16];
    std::uint64_t k = 0;
    for (; k < APPS_PATH_MAX && dir[k] != 0; ++k) path[k] = dir[k];
    path[k++] = '/';
    for (const char* p = file; *p != 0 && k + 1 < sizeof path; ++p) path[k++] = *p;
    path[k] = 0;
    const plat::kres fd = plat::sys_open(path, plat::O_RDONLY_);
    if (plat::is_err(fd)) return 0;
    std::uint64_t got = 0;
    // One read may give less than asked, so reading goes on until cap, the end of the file or an
    // error; the limit of 64 bounds the loop. Bytes of buf past the answered count are left
    // untouched.
    for (int reads = 0; reads < 64 && got < cap; ++reads) {
        const plat::kres r = plat::sys_read(fd, buf + got, cap - got);
        if (r <= 0) break;
        got += static_cast<std::uint64_t>(r);
    }
    plat::sys_close(fd);
    return got;
}

bool apps_symbol_valid(const unsigned char* rec) noexcept {
    if (rec[0] != 'Z' || rec[1] != 'Y' || rec[2] != 'M' || rec[3] != 'B') return false;
    const std::uint32_t w = le32(rec + 4), h = le32(rec + 8);
    // The side limits alone would allow 64 x 64 = 4,096 pixels, more than the record holds, so the
    // product is tested too: 32 x 32 and 64 x 16 just pass with 1,024.
    return w >= 1 && h >= 1 && w <= APPS_SYMBOL_SIDE && h <= APPS_SYMBOL_SIDE &&
           static_cast<std::uint64_t>(w) * h <= APPS_SYMBOL_PIXELS;
}

// Each bundle's INFO is parsed into the record at g_count, which is raised only once the bundle is
// accepted. A rejected bundle's record is therefore reused by the next one, though its pooled
// texts keep their space until the pool is emptied.
std::uint64_t apps_scan(const char* dir, bool no_keys) noexcept {
    g_count = 0;
    g_pool_used = 0;
    g_no_keys = no_keys;
    // A transient error is met by asking again, a bounded number of times; a lasting
    // one ends the scan with the apps found so far and is reported.
    plat::kres fd = plat::sys_open(dir, plat::O_RDONLY_ | plat::O_DIRECTORY_);
    // Counting from 1 includes the call above, so at most three more follow.
    for (std::uint64_t t = 1; t < APPS_SCAN_TRIES && transient(fd); ++t) {
        fd = plat::sys_open(dir, plat::O_RDONLY_ | plat::O_DIRECTORY_);
    }
    if (plat::is_err(fd)) {
        report_unreadable(dir, fd);
        return 0;
    }
    alignas(8) unsigned char batch[1024];
    for (;;) {
        plat::kres n = plat::sys_getdents64(fd, batch, sizeof batch);
        for (std::uint64_t t = 1; t < APPS_SCAN_TRIES && transient(n); ++t) {
            n = plat::sys_getdents64(fd, batch, sizeof batch);
        }
        // After the report a lasting error leaves the loop just as the 0 at the directory's end
        // does, and the apps already counted are still sorted.
        if (plat::is_err(n)) report_unreadable(dir, n);
        if (n <= 0) break;
        const std::uint64_t len = static_cast<std::uint64_t>(n) > sizeof batch
                                      ? sizeof batch
                                      : static_cast<std::uint64_t>(n);
        std::uint64_t off = 0;
        // In a getdents64 record the length is the two bytes at offset 16 and the name starts at
        // offset 19; the condition makes sure that at least one name byte lies inside the batch.
        while (off + 19 < len) {
            const std::uint16_t reclen =
                static_cast<std::uint16_t>(batch[off + 16] | batch[off + 17] << 8);
            // A record of length 0 ends the batch; so does one that runs past it.
            if (reclen == 0 || off + reclen > len) break;
            char name[256];
            std::uint64_t nl = 0;
            while (nl < 255 && 19 + nl < reclen && batch[off + 19 + nl] != 0) {
                name[nl] = static_cast<char>(batch[off + 19 + nl]);
                ++nl;
            }
            name[nl] = 0;
            // Advancing before the checks matters: every continue below would otherwise meet the
            // same record again without end.
            off += reclen;
            if (g_count >= APPS_MAX || !apps_is_bundle(name)) continue;

            char path[400];
            std::uint64_t k = 0;
            for (; k < 99 && dir[k] != 0; ++k) path[k] = dir[k];
            path[k] = 0;
            if (!append(path, &k, sizeof path, "/") || !append(path, &k, sizeof path, name)) {
                continue;
            }
            if (k > APPS_PATH_MAX) continue;
            const std::uint64_t dir_len = k;

            AppEntry& a = g_apps[g_count];
            a = AppEntry{};
            a.bundle = apps_pool_add(name, nl);
            append(path, &k, sizeof path, "/start");
            a.start = apps_pool_add(path, k);
            // Going back to the end of the bundle path lets the next file name replace the last
            // one.
            k = dir_len;
            path[k] = 0;
            append(path, &k, sizeof path, "/symbol");
            a.symbol = apps_pool_add(path, k);
            k = dir_len;
            path[k] = 0;
            append(path, &k, sizeof path, "/INFO");
            if (apps_read_info(path, g_count)) {
                path[dir_len] = 0;
                unsigned char* sym = g_symbols[g_count].bytes;
                // A missing or short file must not leave an earlier scan's icon here. With zeros
                // the magic test fails and the colour is used instead.
                for (std::uint64_t i = 0; i < APPS_SYMBOL_BYTES; ++i) sym[i] = 0;
                apps_read_symbol(path, "symbol", sym, APPS_SYMBOL_BYTES);
                ++g_count;
            }
        }
    }
    plat::sys_close(fd);

    // Stable insertion sort of the positions by name.
    for (std::uint64_t i = 0; i < g_count; ++i) g_order[i] = i;
    for (std::uint64_t i = 1; i < g_count; ++i) {
        const std::uint64_t v = g_order[i];
        std::uint64_t j = i;
        // The comparison is strict, so equal names end the shifting and keep their directory
        // order. A name the pool could not hold counts as "" and sorts to the front.
        while (j > 0 && name_less(g_apps[v].name, g_apps[g_order[j - 1]].name)) {
            g_order[j] = g_order[j - 1];
            --j;
        }
        g_order[j] = v;
    }
    return g_count;
}

std::uint64_t apps_count() noexcept {
    return g_count;
}

void apps_reset() noexcept {
    // The records keep their bytes; a count of 0 is enough to put them out of the accessors'
    // reach.
    g_count = 0;
    g_pool_used = 0;
    g_no_keys = false;
}

const char* apps_title(std::uint64_t pos) noexcept {
    const AppEntry* a = entry_at(pos);
    if (a == nullptr) return EMPTY;
    return translated(a, g_title_key, 55, ".title", a->name);
}

const char* apps_info(std::uint64_t pos) noexcept {
    const AppEntry* a = entry_at(pos);
    if (a == nullptr) return EMPTY;
    return translated(a, g_info_key, 56, ".info", a->info);
}

const char* apps_start_path(std::uint64_t pos) noexcept {
    const AppEntry* a = entry_at(pos);
    return a != nullptr ? apps_text_or_empty(a->start) : EMPTY;
}

std::uint64_t apps_icon(std::uint64_t pos) noexcept {
    if (pos >= g_count) return 0;
    const std::uint64_t rec = g_order[pos];
    const unsigned char* sym = g_symbols[rec].bytes;
    // A record whose size the buffer cannot hold is no icon: the colour stands in.
    if (apps_symbol_valid(sym)) return reinterpret_cast<std::uint64_t>(sym);
    // A given black colour stays a colour (the mark), not the word 0 of no icon.
    const std::uint64_t colour = g_apps[rec].icon;
    return colour == 0 && g_icon_given[rec] ? TK_ICON_COLOUR_MARK : colour;
}

std::uint64_t apps_icon_colour(std::uint64_t pos) noexcept {
    const AppEntry* a = entry_at(pos);
    // Unlike in apps_icon, a given black and no colour at all both answer 0 here.
    return a != nullptr ? a->icon : 0;
}

const char* apps_keys(std::uint64_t pos) noexcept {
    const AppEntry* a = entry_at(pos);
    if (a == nullptr || g_no_keys) return EMPTY;
    return apps_text_or_empty(a->keys);
}

const char* apps_bundle_name(std::uint64_t pos) noexcept {
    const AppEntry* a = entry_at(pos);
    return a != nullptr ? apps_text_or_empty(a->bundle) : EMPTY;
}

std::uint64_t apps_slot(std::uint64_t pos, std::uint64_t field) noexcept {
    const AppEntry* a = entry_at(pos);
    if (a == nullptr || field > 9) return 0;
    std::uint64_t words[10];
    // The copy yields pointers and numbers alike as 64-bit words in member order, for example net1
    // for field 8. Reordering AppEntry changes what each field number means to callers.
    __builtin_memcpy(words, a, sizeof words);
    return words[field];
}

// query must not be null; apps_search replaces a null one before it gets here. Title and info are
// matched as displayed, so a translated text is searched in place of the INFO one.
bool apps_matches(std::uint64_t pos, const char* query) noexcept {
    if (query[0] == 0) return true;
    return apps_contains(apps_title(pos), query) || apps_contains(apps_info(pos), query) ||
           apps_contains(apps_keys(pos), query);
}

std::uint64_t apps_search(const char* query, std::uint64_t* out, std::uint64_t cap) noexcept {
    if (query == nullptr) query = EMPTY;
    std::uint64_t n = 0;
    for (std::uint64_t pos = 0; pos < g_count && n < cap; ++pos) {
        // Hidden apps are left out only when the query is empty; a typed query still finds them.
        if (query[0] == 0 && entry_at(pos)->hidden == 1) continue;
        if (apps_matches(pos, query)) out[n++] = pos;
    }
    return n;
}
