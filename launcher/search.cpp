// Search and the result list.
#include "launcher/search.h"

#include "launcher/apps.h"
#include "launcher/files.h"
#include "launcher/launcher.h"
#include "launcher/start.h"
#include "launcher/tiles.h"
#include "launcher/toolkit.h"
#include "lib/wlib/theme.h"
#include "platform/fs.h"
#include "platform/process.h"

namespace {

constexpr std::uint64_t FILE_ICON_ROLE = 2;  // "text-muted"

// The result text being written and its write position.
struct Writer {
    char* out;
    std::uint64_t pos = 0;

    // A control byte would start a new row (line feed) or a new column (tab), or
    // move what the list shows against the row it opens; it is shown as a blank.
    void put(char c) noexcept {
        const auto b = static_cast<unsigned char>(c);
        out[pos++] = (b < 0x20 || b == 0x7F) ? ' ' : c;
    }
    // Copies the text's bytes while the position stays below the limit.
    void text(const char* s, std::uint64_t limit) noexcept {
        for (; *s != 0 && pos < limit; ++s) put(*s);
    }
    void raw(char c) noexcept { out[pos++] = c; }
};

// Length of the directory part of a path: up to, not including, its last '/'; a path
// whose last '/' is its first byte, or that has none, keeps its first byte ("/").
std::uint64_t dir_length(const char* path) noexcept {
    std::uint64_t last = 0;
    bool seen = false;
    for (std::uint64_t i = 0; path[i] != 0; ++i) {
        if (path[i] == '/') {
            last = i;
            seen = true;
        }
    }
    if (!seen || last == 0) return path[0] != 0 ? 1 : 0;
    return last;
}

void trace(const LauncherState& st) noexcept {
    launcher_log("launcher: suche [");
    launcher_log(st.query);
    launcher_log("] treffer=");
    launcher_log_num(static_cast<std::int64_t>(st.result_rows));
    launcher_log_kv(" apps=", static_cast<std::int64_t>(st.app_hit_count));
    launcher_log_kv("  dateien=", static_cast<std::int64_t>(st.file_row_count));
    launcher_log_end();
    if (st.trace_on == 0) return;
    char path[256];
    for (std::uint64_t j = 0; j < st.file_row_count; ++j) {
        files_path(st.file_hits[j], path, SEARCH_PATH_CAP);
        launcher_log("launcher: datei ");
        launcher_log_kv("i=", static_cast<std::int64_t>(st.app_hit_count + j));
        launcher_log("name=[");
        launcher_log(path);
        launcher_log("]");
        launcher_log_end();
    }
    for (std::uint64_t j = 0; j < st.app_hit_count && j < SEARCH_APP_ROWS; ++j) {
        launcher_log("launcher: treffer ");
        launcher_log_kv("i=", static_cast<std::int64_t>(j));
        launcher_log("name=[");
        launcher_log(apps_title(st.app_hits[j]));
        launcher_log("] exec=[");
        launcher_log(apps_start_path(st.app_hits[j]));
        launcher_log("]");
        launcher_log_end();
    }
}

}  // namespace

void launcher_search() noexcept {
    LauncherState& st = launcher_state();
    st.app_hit_count = apps_search(st.query, st.app_hits, SEARCH_APP_ROWS);
    st.result_rows = st.app_hit_count;
    const bool empty = st.query[0] == 0;
    st.home_view = (st.tile_style != 0 && empty && st.all_apps_view == 0) ? 1 : 0;
    if (st.tile_style != 0) {
        launcher_tiles_fill();
        st.tiles_trace_requested = 1;
    }

    Writer w{st.result_text};
    for (std::uint64_t j = 0; j < st.app_hit_count && j < SEARCH_APP_ROWS; ++j) {
        const std::uint64_t app = st.app_hits[j];
        st.row_icons[j] = apps_icon(app);
        w.text(apps_title(app), SEARCH_APP_LIMIT);
        if (w.pos < SEARCH_APP_LIMIT) w.raw('\t');
        w.text(apps_info(app), SEARCH_APP_LIMIT);
        w.raw('\n');
    }

    std::uint64_t taken = 0;
    if (st.no_file_index == 0 && !empty) {
        taken = files_search(st.query, st.file_hits, SEARCH_FILE_ROWS);
        if (st.app_hit_count + taken > SEARCH_ROWS) taken = SEARCH_ROWS - st.app_hit_count;
    }
    // Only rows actually written count: a file row the byte limit leaves out is no row
    // of the list, and selecting or opening it must not reach a file nobody saw.
    std::uint64_t written = 0;
    while (written < taken && w.pos < SEARCH_FILE_LIMIT) {
        const std::uint64_t j = written;
        files_path(st.file_hits[j], st.path_buf, SEARCH_PATH_CAP);
        st.row_icons[st.app_hit_count + j] = TK_ICON_COLOUR_MARK | theme_role(FILE_ICON_ROLE);
        w.text(files_name(st.file_hits[j]), SEARCH_FILE_LIMIT);
        if (w.pos < SEARCH_FILE_LIMIT) w.raw('\t');
        const std::uint64_t n = dir_length(st.path_buf);
        for (std::uint64_t i = 0; i < n && w.pos < SEARCH_DIR_LIMIT; ++i) w.put(st.path_buf[i]);
        w.raw('\n');
        ++written;
    }
    st.file_row_count = written;
    st.result_rows = st.app_hit_count + written;
    st.result_text[w.pos] = 0;

    tk_request_rebuild();
    tk_table_select(2, 0);
    trace(st);
}

void launcher_open_row(std::uint64_t row) noexcept {
    LauncherState& st = launcher_state();
    if (row >= st.result_rows) return;
    if (row < st.app_hit_count) {
        launcher_start_app(st.app_hits[row]);
        return;
    }
    // Only a path that names this entry and an existing regular file is opened: a cut
    // path, or one that begins below a folder missing from the index, could name another
    // file. A refused or failed open shows the failure box.
    plat::kres r = SEARCH_PATH_NOT_WHOLE;
    if (files_path_whole(st.file_hits[row - st.app_hit_count], st.path_buf, SEARCH_PATH_CAP)) {
        plat::KStat info;
        r = plat::sys_stat(st.path_buf, &info);
        if (!plat::is_err(r) && !info.is_regular()) r = SEARCH_NOT_A_FILE;
    }
    if (!plat::is_err(r)) {
        static const std::uint64_t zeros[4] = {0, 0, 0, 0};
        r = plat::k_open_document(st.path_buf, zeros);
    }
    launcher_log("launcher: oeffne datei [");
    launcher_log(st.path_buf);
    launcher_log("] pid=");
    launcher_log_num(r);
    launcher_log_end();
    if (plat::is_err(r)) launcher_refused_box(r, true);
}
