// The locale message catalog.
#include "launcher/catalog.h"

#include "launcher/users.h"
#include "platform/fs.h"
#include "platform/process.h"

namespace {

// The three arrays share one index, and only the first g_count entries count. The English file
// creates the entries and other languages only replace values, so a key they lack keeps its
// English text.
char g_keys[CATALOG_ENTRIES][CATALOG_KEY_SLOT];
char g_values[CATALOG_ENTRIES][CATALOG_VALUE_SLOT];
std::uint64_t g_hashes[CATALOG_ENTRIES];
std::uint64_t g_count = 0;
// Set once the English file has been parsed. Until then catalog_switch refuses, since there would
// be no entries to fill.
bool g_loaded = false;

// Shared by every catalog file read; parsing works on the byte count, never on a NUL.
unsigned char g_buf[CATALOG_READ_MAX];

constexpr std::uint64_t VALUE_MAX = CATALOG_VALUE_SLOT - 1;  // 191

bool is_az(unsigned char c) noexcept {
    return c >= 'a' && c <= 'z';
}

std::uint64_t text_len(const char* s) noexcept {
    std::uint64_t n = 0;
    while (s[n] != 0) ++n;
    return n;
}

bool key_eq(const char* bytes, std::uint64_t len, const char* stored) noexcept {
    for (std::uint64_t i = 0; i < len; ++i) {
        if (stored[i] != bytes[i]) return false;  // also stops at the stored NUL
    }
    return stored[len] == 0;
}

// Reads at most cap bytes of a file into buf; -1 when it cannot be opened.
std::int64_t read_some(const char* path, unsigned char* buf, std::uint64_t cap) noexcept {
    return users_read_passwd(path, reinterpret_cast<char*>(buf), cap);
}

// Stores the value bytes [p, end) of a line into entry e: escapes translated, at most
// 191 bytes, an over-long value cut on a character boundary.
void store_value(std::uint64_t e, std::uint64_t p, std::uint64_t end) noexcept {
    char* out = g_values[e];
    std::uint64_t len = 0;
    while (p < end && len < VALUE_MAX) {
        const unsigned char b = g_buf[p];
        // An unknown escape such as "\q" keeps its backslash, and so does a single backslash at
        // the very end of the value.
        if (b == '\\' && p + 1 < end) {
            const unsigned char c = g_buf[p + 1];
            if (c == 'n') {
                out[len++] = '\n';
                p += 2;
                continue;
            }
            if (c == 't') {
                out[len++] = '\t';
                p += 2;
                continue;
            }
            if (c == '\\') {
                out[len++] = '\\';
                p += 2;
                continue;
            }
        }
        out[len++] = static_cast<char>(b);
        ++p;
    }
    if (p < end) {
        // Cut: drop trailing continuation bytes and the byte before them, so the last
        // character goes whole.
        while (len > 0 && (static_cast<unsigned char>(out[len - 1]) & 0xC0) == 0x80) --len;
        // If bytes 189 and 190 hold the two bytes of an "ä", the loop drops the second and this
        // line the first, leaving 189 bytes. The last character goes even when it was complete,
        // since that is not checked.
        if (len > 0) --len;
    }
    out[len] = 0;
}

}  // namespace

// This is 64-bit FNV-1a: XOR the byte in, then multiply, wrapping at 64 bits. Stored and looked-up
// keys must go through the same function, or catalog_find misses them.
std::uint64_t catalog_hash(const char* bytes, std::uint64_t len) noexcept {
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (std::uint64_t i = 0; i < len; ++i) {
        h ^= static_cast<unsigned char>(bytes[i]);
        h *= 0x100000001b3ull;
    }
    return h;
}

std::uint64_t catalog_find(const char* bytes, std::uint64_t len) noexcept {
    // CATALOG_ENTRIES, one past the last possible index, means not found. A key of
    // CATALOG_KEY_SLOT bytes or more cannot have been stored, because its NUL would not fit.
    if (len == 0 || len >= CATALOG_KEY_SLOT) return CATALOG_ENTRIES;
    const std::uint64_t h = catalog_hash(bytes, len);
    for (std::uint64_t i = 0; i < g_count; ++i) {
        // The hash rules out most entries cheaply; the byte comparison settles the case of two
        // keys with the same hash.
        if (g_hashes[i] == h && key_eq(bytes, len, g_keys[i])) return i;
    }
    return CATALOG_ENTRIES;
}

std::uint64_t catalog_count() noexcept {
    return g_count;
}

void catalog_reset() noexcept {
    g_count = 0;
    g_loaded = false;
}

std::uint64_t catalog_read_file(const char* path) noexcept {
    const std::int64_t n = read_some(path, g_buf, CATALOG_READ_MAX);
    // A file that cannot be opened and an empty one both answer 0, so callers treat them alike.
    return n < 0 ? 0 : static_cast<std::uint64_t>(n);
}

// Works on the first n bytes of g_buf, so the read must come directly before it. With define set,
// unknown keys become new entries while there is room; otherwise they are skipped. A repeated key
// overwrites its value and is counted again in the answer.
std::uint64_t catalog_parse(std::uint64_t n, bool define) noexcept {
    if (n > CATALOG_READ_MAX) n = CATALOG_READ_MAX;
    std::uint64_t stored = 0;
    std::uint64_t s = 0;
    while (s < n) {
        std::uint64_t e = s;
        while (e < n && g_buf[e] != '\n') ++e;
        const std::uint64_t next = e + 1;
        if (e > s && g_buf[s] != '#') {
            std::uint64_t eq = s;
            while (eq < e && g_buf[eq] != '=') ++eq;
            if (eq < e) {
                std::uint64_t ks = s, ke = eq;
                while (ks < ke && g_buf[ks] == ' ') ++ks;
                while (ke > ks && g_buf[ke - 1] == ' ') --ke;
                const std::uint64_t klen = ke - ks;
                if (klen > 0 && klen < CATALOG_KEY_SLOT) {
                    const char* key = reinterpret_cast<const char*>(g_buf + ks);
                    std::uint64_t idx = catalog_find(key, klen);
                    if (idx == CATALOG_ENTRIES && define && g_count < CATALOG_ENTRIES) {
                        idx = g_count++;
                        for (std::uint64_t i = 0; i < klen; ++i) g_keys[idx][i] = key[i];
                        g_keys[idx][klen] = 0;
                        g_hashes[idx] = catalog_hash(key, klen);
                    }
                    if (idx != CATALOG_ENTRIES) {
                        std::uint64_t vs = eq + 1;
                        // Only one space after the '=' is dropped, so a value can begin with a
                        // space by writing two. Trailing spaces stay, unlike those around the key.
                        if (vs < e && g_buf[vs] == ' ') ++vs;
                        store_value(idx, vs, e);
                        ++stored;
                    }
                }
            }
        }
        s = next;
    }
    return stored;
}

void catalog_path(const char* code, char out[40]) noexcept {
    static const char head[] = "/usr/share/locale/";
    static const char tail[] = "/messages";
    std::uint64_t k = 0;
    for (const char* p = head; *p != 0; ++p) out[k++] = *p;
    // At most 8 bytes of the code are taken, so the longest path is 18 + 8 + 9 bytes and a NUL, 36
    // of the 40.
    for (std::uint64_t i = 0; i < 8 && code[i] != 0; ++i) out[k++] = code[i];
    for (const char* p = tail; *p != 0; ++p) out[k++] = *p;
    out[k] = 0;
}

const char* catalog_text(const char* key) noexcept {
    if (key == nullptr) return key;
    const std::uint64_t idx = catalog_find(key, text_len(key));
    // The miss must return the same pointer, because callers compare addresses to detect it. A hit
    // points into the table, where a later catalog_switch changes the text in place.
    return idx == CATALOG_ENTRIES ? key : g_values[idx];
}

bool catalog_passwd_name(std::uint64_t uid, char* out, std::uint64_t cap) noexcept {
    // This overwrites g_buf, so a message file read into it must be parsed before the user is
    // looked up.
    const std::int64_t r = read_some("/etc/passwd", g_buf, CATALOG_PASSWD_MAX);
    if (r <= 0 || cap == 0) return false;
    const std::uint64_t n = static_cast<std::uint64_t>(r);
    std::uint64_t s = 0;
    while (s < n) {
        std::uint64_t e = s;
        while (e < n && g_buf[e] != '\n') ++e;
        std::uint64_t c1 = s;
        while (c1 < e && g_buf[c1] != ':') ++c1;
        std::uint64_t name_len = c1 - s;
        if (name_len > 39) name_len = 39;
        // The number between the second and third colon is the uid: in "root:x:0:" c1 is 4, c2 is
        // 6 and the digits start at 7. A line without a second colon leaves c2 at e and is
        // skipped.
        std::uint64_t c2 = c1 < e ? c1 + 1 : e;
        while (c2 < e && g_buf[c2] != ':') ++c2;
        if (c2 < e) {
            std::uint64_t p = c2 + 1, digits = 0, num = 0;
            bool fits = true;
            while (p < e && g_buf[p] >= '0' && g_buf[p] <= '9') {
                const std::uint64_t d = g_buf[p] - '0';
                // Tests before multiplying whether num * 10 + d would pass 64 bits; otherwise an
                // oversized number could wrap round to the wanted uid.
                if (num > (~0ull - d) / 10) fits = false;
                num = num * 10 + d;
                ++digits;
                ++p;
            }
            if (digits > 0 && fits && num == uid && name_len > 0) {
                std::uint64_t k = 0;
                for (; k < name_len && k + 1 < cap; ++k) out[k] = static_cast<char>(g_buf[s + k]);
                out[k] = 0;
                return true;
            }
        }
        s = e + 1;
    }
    return false;
}

bool catalog_user_lang(char out[8]) noexcept {
    const plat::kres uid = plat::sys_getuid();
    if (plat::is_err(uid)) return false;
    char name[40];
    if (!catalog_passwd_name(static_cast<std::uint64_t>(uid), name, sizeof name)) return false;
    // A name that would leave or alias its own folder is not used for a path.
    if (!users_name_path_safe(name)) return false;
    // The longest path takes 7 + 39 + 14 bytes and a NUL, 61 of the 80.
    char path[80];
    std::uint64_t k = 0;
    for (const char* p = "/users/"; *p != 0; ++p) path[k++] = *p;
    for (const char* p = name; *p != 0; ++p) path[k++] = *p;
    for (const char* p = "/config/locale"; *p != 0; ++p) path[k++] = *p;
    path[k] = 0;
    unsigned char buf[15];
    const std::int64_t r = read_some(path, buf, sizeof buf);
    if (r <= 0) return false;
    std::uint64_t len = 0;
    // Takes the leading lowercase letters, at most 7 so that the NUL fits in out: "de_DE" gives
    // "de". With none, the answer is false and catalog_choose_lang goes on to the system file.
    while (len < 7 && len < static_cast<std::uint64_t>(r) && is_az(buf[len])) {
        out[len] = static_cast<char>(buf[len]);
        ++len;
    }
    out[len] = 0;
    return len > 0;
}

bool catalog_system_lang(char out[8]) noexcept {
    unsigned char buf[255];
    const std::int64_t r = read_some("/etc/locale.conf", buf, sizeof buf);
    if (r <= 0) return false;
    const std::uint64_t n = static_cast<std::uint64_t>(r);
    std::uint64_t s = 0;
    while (s < n) {
        std::uint64_t e = s;
        while (e < n && buf[e] != '\n') ++e;
        std::uint64_t p = s;
        while (p < e && (buf[p] == ' ' || buf[p] == '\t')) ++p;
        if (p < e && buf[p] != '#' && e - p >= 4 && buf[p] == 'l' && buf[p + 1] == 'a' &&
            buf[p + 2] == 'n' && buf[p + 3] == 'g') {
            p += 4;
            while (p < e && (buf[p] == ' ' || buf[p] == '\t')) ++p;
            // Requiring the '=' right after "lang" and blanks rejects longer words: "language=de"
            // has a 'u' here, and the search moves to the next line.
            if (p < e && buf[p] == '=') {
                ++p;
                while (p < e && (buf[p] == ' ' || buf[p] == '\t')) ++p;
                std::uint64_t len = 0;
                while (len < 7 && p + len < e && is_az(buf[p + len])) {
                    out[len] = static_cast<char>(buf[p + len]);
                    ++len;
                }
                out[len] = 0;
                return len > 0;  // the first line that reaches the '=' decides
            }
        }
        s = e + 1;
    }
    return false;
}

std::uint64_t catalog_choose_lang(char out[8]) noexcept {
    if (catalog_user_lang(out)) return 1;
    if (catalog_system_lang(out)) return 2;
    out[0] = 'e';
    out[1] = 'n';
    out[2] = 0;
    return 0;
}

bool catalog_switch(const char* code) noexcept {
    if (!g_loaded || code == nullptr) return false;
    char path[40];
    catalog_path("en", path);
    // English is laid down again first, so that keys the new language lacks do not keep the text
    // of the previous one. If the language file is then missing, the answer is false and the
    // English texts stay.
    const std::uint64_t en = catalog_read_file(path);
    if (en > 0) catalog_parse(en, false);
    if (code[0] == 'e' && code[1] == 'n' && code[2] == 0) return true;
    catalog_path(code, path);
    const std::uint64_t n = catalog_read_file(path);
    if (n == 0) return false;
    catalog_parse(n, false);
    return true;
}

std::uint64_t catalog_init() noexcept {
    catalog_reset();
    char path[40];
    catalog_path("en", path);
    const std::uint64_t n = catalog_read_file(path);
    if (n == 0) return 0;
    catalog_parse(n, true);
    // Must come before the switch below, which does nothing while this is false. The switch's
    // result is not needed: if it fails, the English texts remain in use.
    g_loaded = true;
    char code[8];
    if (catalog_choose_lang(code) != 0) catalog_switch(code);
    return g_count;
}
