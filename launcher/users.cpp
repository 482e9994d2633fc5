// Users and the current user.
#include "launcher/users.h"

#include "launcher/launcher.h"
#include "platform/fs.h"
#include "platform/process.h"

namespace {

// Finds the name of the current user in a cached copy of /etc/passwd. The first lookup loads the
// file into this zero-terminated buffer; later ones reuse it until users_reset. users_name_for_uid
// walks the text with users_line, splits each line with users_field and compares the id.
// launcher_user_refresh drives this and keeps the id and name in the launcher state.
char g_db[USERS_DB_MAX + 1];
// 0 stands for not loaded, so an empty file is read again at the next lookup.
std::uint64_t g_db_len = 0;

}  // namespace

void users_reset() noexcept {
    g_db_len = 0;
    g_db[0] = 0;
}

bool users_name_path_safe(const char* name) noexcept {
    if (name == nullptr || name[0] == 0) return false;
    // Only the exact names "." and ".." are refused; ".x" or "..." pass.
    if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) return false;
    for (const char* p = name; *p != 0; ++p) {
        if (*p == '/') return false;
    }
    return true;
}

std::uint64_t users_current_uid() noexcept {
    const plat::kres r = plat::k_session(plat::SESSION_UID);
    if (plat::is_err(r) || r == 0) return static_cast<std::uint64_t>(plat::sys_geteuid());
    return static_cast<std::uint64_t>(r);
}

std::int64_t users_read_passwd(const char* path, char* buf, std::uint64_t cap) noexcept {
    const plat::kres fd = plat::sys_open(path, plat::O_RDONLY_);
    if (plat::is_err(fd)) return -1;
    std::uint64_t got = 0;
    while (got < cap) {
        const plat::kres r = plat::sys_read(fd, buf + got, cap - got);
        // A short read goes on with the rest; end of file or an error ends the loop, and what was
        // read so far still counts. No terminator is added here.
        if (r <= 0) break;
        got += static_cast<std::uint64_t>(r);
    }
    plat::sys_close(fd);
    return static_cast<std::int64_t>(got);
}

std::int64_t users_load() noexcept {
    const std::int64_t n = users_read_passwd("/etc/passwd", g_db, USERS_DB_MAX);
    if (n < 0) return -1;
    // n is at most USERS_DB_MAX, so the terminator fits in the buffer's one extra byte.
    g_db[n] = 0;
    g_db_len = static_cast<std::uint64_t>(n);
    return n;
}

std::uint64_t users_line_count(const char* text) noexcept {
    std::uint64_t lines = 0, len = 0;
    for (; text[len] != 0; ++len) {
        if (text[len] == '\n') ++lines;
    }
    // Counts a last line without a newline: "a\nb" and "a\nb\n" both have 2 lines, an empty text
    // has 0.
    if (len > 0 && text[len - 1] != '\n') ++lines;
    return lines;
}

// Answers the length copied, which for a line longer than cap - 1 is the cut length, or -1 when
// there is no such line.
std::int64_t users_line(const char* text, std::uint64_t line, char* out,
                        std::uint64_t cap) noexcept {
    const char* p = text;
    for (std::uint64_t i = 0; i < line; ++i) {
        while (*p != 0 && *p != '\n') ++p;
        if (*p == 0) return -1;
        ++p;
    }
    if (*p == 0) return -1;  // no line starts here
    std::uint64_t k = 0;
    for (; p[k] != 0 && p[k] != '\n' && k + 1 < cap; ++k) out[k] = p[k];
    if (cap > 0) out[k] = 0;
    return static_cast<std::int64_t>(k);
}

// Fields count from 0, so field 2 of "root:x:0:0" is "0". An empty field answers true with empty
// output; false means the line has too few fields.
bool users_field(const char* line, std::uint64_t field, char* out, std::uint64_t cap) noexcept {
    if (cap > 0) out[0] = 0;
    const char* p = line;
    for (std::uint64_t i = 0; i < field; ++i) {
        while (*p != 0 && *p != ':') ++p;
        if (*p == 0) return false;
        ++p;
    }
    std::uint64_t k = 0;
    for (; p[k] != 0 && p[k] != ':' && k + 1 < cap; ++k) out[k] = p[k];
    if (cap > 0) out[k] = 0;
    return true;
}

bool users_name_for_uid(std::uint64_t uid, char* out, std::uint64_t cap) noexcept {
    if (g_db_len == 0 && users_load() <= 0) return false;
    const std::uint64_t lines = users_line_count(g_db);
    char line[USERS_LINE_MAX + 1];
    char field[USERS_FIELD_MAX + 1];
    char name[USERS_LINE_MAX + 1];
    for (std::uint64_t i = 0; i < lines; ++i) {
        if (users_line(g_db, i, line, sizeof line) < 0) break;
        if (!users_field(line, 2, field, sizeof field)) continue;
        // Without this check an empty id field would parse as 0 and match user 0.
        if (field[0] < '0' || field[0] > '9') continue;
        std::uint64_t num = 0;
        bool fits = true;
        for (const char* p = field; *p >= '0' && *p <= '9'; ++p) {
            const std::uint64_t d = static_cast<std::uint64_t>(*p - '0');
            // Tests before multiplying whether num * 10 + d passes 64 bits; an id that wrapped
            // around must not match another user's.
            if (num > (~0ull - d) / 10) fits = false;
            num = num * 10 + d;
        }
        if (!fits || num != uid) continue;
        users_field(line, 0, name, sizeof name);
        if (name[0] == 0) continue;
        if (cap == 0) return true;
        std::uint64_t k = 0;
        for (; name[k] != 0 && k + 1 < cap; ++k) out[k] = name[k];
        out[k] = 0;
        return true;
    }
    return false;
}

void launcher_user_refresh() noexcept {
    LauncherState& st = launcher_state();
    const std::uint64_t uid = users_current_uid();
    if (uid == st.user_uid) return;
    // Stored before the lookup, so a failed lookup is not repeated until the id changes again.
    st.user_uid = uid;
    // A failed lookup leaves the buffer alone, so it must be cleared or the previous user's name
    // would stay on show.
    if (!users_name_for_uid(uid, st.user_name, sizeof st.user_name)) st.user_name[0] = 0;
    launcher_log("launcher: uid=");
    launcher_log_num(static_cast<std::int64_t>(uid));
    launcher_log(" user=");
    launcher_log(st.user_name);
    launcher_log_end();
}
