// The layout trace.
#include "launcher/layout.h"

#include "launcher/apps.h"
#include "launcher/launcher.h"
#include "launcher/toolkit.h"
#include "launcher/views.h"

namespace {

// A negative node number means the widget has no node; callers test this before they read a
// position or size.
bool is_node(std::int64_t node) noexcept {
    return node >= 0;
}

std::int64_t num(std::uint64_t v) noexcept {
    return static_cast<std::int64_t>(v);
}

}  // namespace

void launcher_trace_rect(std::uint64_t id, std::uint64_t kind, std::uint64_t x, std::uint64_t y,
                         std::uint64_t w, std::uint64_t h) noexcept {
    launcher_log("launcher: rect ");
    launcher_log_kv("id=", num(id));
    launcher_log_kv("kind=", num(kind));
    launcher_log_kv("x=", num(x));
    launcher_log_kv("y=", num(y));
    launcher_log_kv("w=", num(w));
    launcher_log_kv("h=", num(h));
    launcher_log_end();
}

void launcher_trace_widget(std::uint64_t id) noexcept {
    const std::int64_t node = tk_node_of_widget(id);
    if (!is_node(node)) return;
    // The search field is traced as kind 4, the list as 5 and every other id as 2, so a new sort
    // of widget is reported as 2 until it gets a case here.
    const std::uint64_t kind = id == ID_SEARCH ? 4 : id == ID_LIST ? 5 : 2;
    launcher_trace_rect(id, kind, tk_node_x(node), tk_node_y(node), tk_node_w(node),
                        tk_node_h(node));
}

void launcher_trace_tiles() noexcept {
    const LauncherState& st = launcher_state();
    launcher_trace_widget(ID_SEARCH);
    launcher_trace_widget(ID_POWER);
    if (st.home_view != 0) {
        launcher_trace_widget(ID_ALL_APPS);
    } else {
        launcher_trace_widget(ID_LIST);
        if (st.all_apps_view != 0) launcher_trace_widget(ID_BACK);
    }
    // One counter runs over the tiles and then the recs: with 6 tiles and 3 recs, n = 7 gives
    // ID_REC0 + 1 and recs[1]. Outside the home view the condition fails at once and no tile line
    // is written.
    for (std::uint64_t n = 0; n < st.tile_count + st.rec_count && st.home_view != 0; ++n) {
        const bool tile = n < st.tile_count;
        const std::uint64_t id = tile ? ID_TILE0 + n : ID_REC0 + (n - st.tile_count);
        const std::uint64_t app = tile ? st.tiles[n] : st.recs[n - st.tile_count];
        const std::int64_t node = tk_node_of_widget(id);
        // An entry without a node is left out, but the others keep their ids, since the id comes
        // from n and not from the lines written.
        if (!is_node(node)) continue;
        launcher_log("launcher: tile ");
        launcher_log_kv("i=", num(id));
        launcher_log_kv("x=", num(tk_node_x(node)));
        launcher_log_kv("y=", num(tk_node_y(node)));
        launcher_log_kv("w=", num(tk_node_w(node)));
        launcher_log_kv("h=", num(tk_node_h(node)));
        launcher_log(" name=[");
        launcher_log(apps_title(app));
        launcher_log("]");
        launcher_log_end();
    }
    // These lines come from the state without a node lookup, so a rec skipped above is still named
    // here.
    for (std::uint64_t k = 0; k < st.rec_count && st.home_view != 0; ++k) {
        launcher_log("launcher: rec ");
        launcher_log_kv("k=", num(k));
        launcher_log(" name=[");
        launcher_log(apps_title(st.recs[k]));
        launcher_log("]");
        launcher_log_end();
    }
    launcher_log("launcher: ");
    launcher_log(LAYOUT_TILE_TAG);
    launcher_log_kv(" home=", st.home_view != 0 ? 1 : 0);
    launcher_log_kv(" pin=", num(st.tile_count));
    launcher_log_kv(" rec=", num(st.rec_count));
    launcher_log_end();
    tk_text_report();
}

void launcher_trace_layout() noexcept {
    // The tile report ends with its own text report, so returning here keeps that from being
    // written twice.
    if (launcher_state().tile_style != 0) {
        launcher_trace_tiles();
        return;
    }
    // This rectangle is not looked up through a node: its position and size are constants.
    launcher_trace_rect(ID_DRAWN, 1, 8, 8, 424, 24);
    // Steps through the ids by number, so the widgets to report must lie between ID_SEARCH and
    // ID_POWER; an id without a node writes nothing.
    for (std::uint64_t id = ID_SEARCH; id <= ID_POWER; ++id) launcher_trace_widget(id);
    launcher_log("launcher: rows ");
    launcher_log_kv("x=", num(tk_table_text_x(ID_LIST)));
    launcher_log_kv("base=", num(tk_table_text_base(ID_LIST, 0)));
    launcher_log_kv("zh=", num(tk_table_row_h(ID_LIST)));
    launcher_log_kv("fg=", num(tk_theme_rgb(1)));
    launcher_log_kv("bg=", num(tk_theme_rgb(0)));
    launcher_log_kv("sel=", num(tk_theme_rgb(3)));
    launcher_log_kv("selfg=", num(tk_theme_rgb(4)));
    const std::uint64_t ix = tk_table_icon_x(ID_LIST);
    const std::uint64_t iy = tk_table_icon_y(ID_LIST, 0);
    launcher_log_kv("ix=", num(ix));
    launcher_log_kv("iy=", num(iy));
    launcher_log_kv("lx=", num(ix));
    // Derived from the icon's top in row 0, not asked of the toolkit: iy = 50 gives lb = 62.
    launcher_log_kv("lb=", num(iy + 12));
    launcher_log_end();
    tk_text_report();
}
