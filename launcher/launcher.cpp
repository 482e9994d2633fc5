// The launcher's module state, its trace-line writers and launcher_hide.
#include "launcher/launcher.h"

#include "launcher/toolkit.h"
#include "platform/fs.h"

namespace {

// Holds the process's single state record and gathers trace output into lines. The log functions
// append pieces to one shared buffer, and launcher_log_end adds the line feed and writes it out;
// with trace_on at 0 they do nothing. Resetting the state also clears trace_on, so
// launcher_trace_init has to run after a reset.
LauncherState g_state;

// One trace line is collected here and written with one write.
constexpr std::uint64_t LINE_CAP = 1024;
char g_line[LINE_CAP];
std::uint64_t g_line_len = 0;

void line_flush() noexcept {
    std::uint64_t done = 0;
    while (done < g_line_len) {
        const plat::kres r = plat::sys_write(plat::FD_STDOUT, g_line + done, g_line_len - done);
        // A short write continues from where it stopped; an error or 0 drops the rest, so the
        // buffer is empty again either way.
        if (r <= 0) break;
        done += static_cast<std::uint64_t>(r);
    }
    g_line_len = 0;
}

void line_put(char c) noexcept {
    // Flushing at 1024 bytes keeps the index in range; a longer line goes out in several writes.
    if (g_line_len == LINE_CAP) line_flush();
    g_line[g_line_len++] = c;
}

bool words_equal(const char* a, const char* b) noexcept {
    while (*a != 0 && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

}  // namespace

LauncherState& launcher_state() noexcept {
    return g_state;
}

void launcher_state_reset() noexcept {
    g_state = LauncherState{};
    // Discards a half-collected line unwritten.
    g_line_len = 0;
}

void launcher_trace_init(const plat::ArgBlock* args) noexcept {
    // Being able to open the file is enough; its content is not read.
    const plat::kres fd = plat::sys_open("/etc/uitrace", plat::O_RDONLY_);
    if (!plat::is_err(fd)) {
        plat::sys_close(fd);
        g_state.trace_on = 1;
    }
    const std::uint64_t n = plat::arg_count(args);
    for (std::uint64_t i = 1; i < n; ++i) {
        const char* w = plat::arg_word(args, i);
        if (w != nullptr && words_equal(w, "debug")) g_state.trace_on = 1;
    }
}

void launcher_log(const char* text) noexcept {
    if (g_state.trace_on == 0 || text == nullptr) return;
    for (; *text != 0; ++text) line_put(*text);
}

void launcher_log_num(std::int64_t n) noexcept {
    if (g_state.trace_on == 0) return;
    char digits[24];
    int k = 0;
    // Work on the magnitude as unsigned so the most negative value has one too.
    std::uint64_t m = n < 0 ? 0 - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
    // Digits come out lowest first, so 305 is stored as 5, 0, 3 and written backwards. The body
    // runs once even for 0, which gives "0"; 64 bits need at most 20 digits.
    do {
        digits[k++] = static_cast<char>('0' + m % 10);
        m /= 10;
    } while (m != 0);
    if (n < 0) line_put('-');
    while (k > 0) line_put(digits[--k]);
}

void launcher_log_end() noexcept {
    if (g_state.trace_on == 0) return;
    line_put('\n');
    line_flush();
}

void launcher_log_kv(const char* label, std::int64_t n) noexcept {
    launcher_log(label);
    launcher_log_num(n);
    launcher_log(" ");
}

void launcher_hide() noexcept {
    LauncherState& st = launcher_state();
    // A repeated call requests no second reset and writes no second trace line.
    if (st.window_open == 0) return;
    tk_set_window_flag1(true);
    st.window_open = 0;
    st.reset_requested = 1;
    launcher_log("launcher: zugemacht");
    launcher_log_end();
}
