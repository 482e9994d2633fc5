// The result list over arbitrary file names and queries: every row of the text is one
// result row (no control byte adds or shifts rows), the text stays inside its limits, and
// every row opens without harm.
#include <cstring>
#include <string>
#include <vector>

#include "launcher/apps.h"
#include "launcher/files.h"
#include "launcher/launcher.h"
#include "launcher/search.h"
#include "tests/launcher_fuzz/fuzz_root.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::setup();
    static bool apps = false;
    if (!apps) {
        // Apps whose titles and info lines fill the text past its limits.
        for (int i = 0; i < 26; ++i) {
            const std::string id = std::string(1, static_cast<char>('a' + i));
            fuzz::put("/apps/" + id + ".bdl/INFO", "name=" + id + std::string(i * 9, 'x') +
                                                       "\ninfo=" + std::string(i * 7, 'y') +
                                                       "\tz\n");
        }
        apps = true;
    }
    launcher_state_reset();
    apps_scan("/apps", false);
    LauncherState& st = launcher_state();
    st.all_apps_count = apps_search("", st.all_apps, LAUNCHER_ALL_APPS);
    st.tile_style = 0;

    // The input: the query up to the first NUL, then file names separated by NULs, each
    // with a parent byte first.
    std::size_t q = 0;
    while (q < size && data[q] != 0 && q < LAUNCHER_TEXT_MAX) ++q;
    std::memcpy(st.query, data, q);
    st.query[q] = 0;
    std::vector<plat::sim::IndexEntry> entries;
    std::size_t at = q + 1;
    std::uint64_t id = 2;
    while (at < size && entries.size() < 300) {
        const std::uint8_t parent = data[at++];
        std::size_t e = at;
        while (e < size && data[e] != 0) ++e;
        entries.push_back({id++, static_cast<std::uint64_t>(parent % 8), 0,
                           static_cast<std::uint8_t>(parent & 0x80 ? 2 : 1),
                           std::string(reinterpret_cast<const char*>(data + at), e - at)});
        at = e + 1;
    }
    fuzz::kernel().set_index(entries);
    files_reset();
    files_load();

    launcher_search();
    const std::size_t len = std::strlen(st.result_text);
    FUZZ_CHECK(len < 3926);
    std::size_t rows = 0;
    for (std::size_t i = 0; i < len; ++i) rows += st.result_text[i] == '\n' ? 1 : 0;
    FUZZ_CHECK(rows == st.result_rows);
    FUZZ_CHECK(st.result_rows == st.app_hit_count + st.file_row_count);
    FUZZ_CHECK(st.result_rows <= 32 && st.file_row_count <= 12);
    // At most one tab per row: names and titles never add a column.
    std::size_t tabs = 0, start = 0;
    for (std::size_t i = 0; i < len; ++i) {
        if (st.result_text[i] == '\t') ++tabs;
        if (st.result_text[i] == '\n') {
            FUZZ_CHECK(tabs <= 1);
            for (std::size_t k = start; k < i; ++k) {
                const auto b = static_cast<unsigned char>(st.result_text[k]);
                FUZZ_CHECK(b >= 0x20 || b == '\t');
            }
            tabs = 0;
            start = i + 1;
        }
    }
    for (std::uint64_t r = st.app_hit_count; r <= st.result_rows; ++r) launcher_open_row(r);
    fuzz::check_no_open_files();
    return 0;
}
