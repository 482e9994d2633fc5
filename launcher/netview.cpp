// Network-view mode.
#include "launcher/netview.h"

#include "launcher/apps.h"
#include "launcher/users.h"
#include "platform/fs.h"
#include "platform/process.h"

namespace {

// Shared by all calls and overwritten by each one, so a result must not point into it.
char g_buf[NETVIEW_FILE_MAX + 1];

// The bytes carry no NUL, so the length bounds them. The final test rejects a mere prefix: "term"
// does not match the word "terminal".
bool eq_text(const char* bytes, std::uint64_t len, const char* word) noexcept {
    for (std::uint64_t i = 0; i < len; ++i) {
        if (word[i] == 0 || word[i] != bytes[i]) return false;
    }
    return word[len] == 0;
}

}  // namespace

std::uint64_t apps_net_user(const char* user, const char* app) noexcept {
    // A name that would leave or alias its own folder is not used for a path.
    if (!users_name_path_safe(user)) return NETVIEW_NONE;
    // With an empty title, only a line that begins with a space can match.
    if (app == nullptr) app = "";
    char path[128];
    std::uint64_t k = 0;
    for (const char* p = "/users/"; *p != 0; ++p) path[k++] = *p;
    for (const char* p = user; *p != 0; ++p) {
        // Keeps one byte for the NUL. The fixed parts take 22 bytes, so a user name of up to 105
        // fits; a longer one gives no mode rather than a cut path.
        if (k + 1 >= sizeof path) return NETVIEW_NONE;
        path[k++] = *p;
    }
    for (const char* p = "/config/netview"; *p != 0; ++p) {
        if (k + 1 >= sizeof path) return NETVIEW_NONE;
        path[k++] = *p;
    }
    path[k] = 0;
    const plat::kres fd = plat::sys_open(path, plat::O_RDONLY_);
    if (plat::is_err(fd)) return NETVIEW_NONE;
    const plat::kres r = plat::sys_read(fd, g_buf, NETVIEW_FILE_MAX);
    plat::sys_close(fd);
    if (r <= 0) return NETVIEW_NONE;
    const std::uint64_t n = static_cast<std::uint64_t>(r);
    std::uint64_t s = 0;
    while (s < n) {
        std::uint64_t e = s;
        while (e < n && g_buf[e] != '\n') ++e;
        if (e > s && g_buf[s] != '#') {
            std::uint64_t sp = s;
            while (sp < e && g_buf[sp] != ' ') ++sp;
            if (sp < e && eq_text(g_buf + s, sp - s, app)) {
                std::uint64_t w = sp;
                while (w < e && g_buf[w] == ' ') ++w;
                std::uint64_t we = w;
                while (we < e && g_buf[we] != ' ') ++we;
                const std::uint64_t m = apps_net_word(g_buf + w, we - w);
                // An unknown mode word does not end the search: a later line for the same app can
                // still decide, and the first valid one wins.
                if (m <= 3) return m;
            }
        }
        s = e + 1;
    }
    return NETVIEW_NONE;
}

std::uint64_t apps_net_info(std::uint64_t pos) noexcept {
    const std::uint64_t v = apps_slot(pos, 8);
    // The slot holds the mode plus one, so 3 means mode 2 and 0 means no mode.
    return v >= 1 && v <= 4 ? v - 1 : NETVIEW_NONE;
}

std::uint64_t apps_net_default() noexcept {
    const plat::kres r = plat::k_netview_default();
    return r >= 0 && r <= 3 ? static_cast<std::uint64_t>(r) : 0;
}

std::uint64_t apps_net_mode(const char* user, std::uint64_t pos, const char* app) noexcept {
    std::uint64_t m = apps_net_user(user, app);
    if (m <= 3) return m;
    m = apps_net_info(pos);
    if (m <= 3) return m;
    return apps_net_default();
}
