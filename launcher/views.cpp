// What the launcher's window shows.
#include "launcher/views.h"

#include "launcher/apps.h"
#include "launcher/catalog.h"
#include "launcher/launcher.h"
#include "launcher/tiles.h"

namespace {

// Colour indices of the toolkit's drawing calls.
constexpr std::uint64_t C_ACCENT = 2, C_TEXT = 4, C_SECONDARY = 5, C_FIELD = 7;

// Builds the launcher's widget tree and paints the parts the toolkit leaves to the app. The
// toolkit calls LAUNCHER_BUILD, which picks the tile or the list layout from the launcher state.
// The tile layout hands out pointers to the paint objects below, and their thunks forward to the
// launcher_paint functions. Builders and painters share nothing but the launcher state, so the
// tile and recommendation indices given at build time must still fit its arrays when painting.
bool is_node(std::int64_t node) noexcept {
    return node >= 0;
}

// Skips the size when the builder answered -1 for no node, so calls can be nested without a check
// at each place.
void sized(std::int64_t node, std::uint64_t w, std::uint64_t h) noexcept {
    if (is_node(node)) tk_set_size(node, w, h);
}

// A row with no gap between its children.
std::int64_t tight_row(std::int64_t parent) noexcept {
    const std::int64_t row = tk_row(parent);
    if (is_node(row)) tk_set_gap(row, 0);
    return row;
}

// An empty row that takes the free space, pushing what follows to the right edge.
void filler(std::int64_t parent) noexcept {
    const std::int64_t f = tk_row(parent);
    if (is_node(f)) tk_set_grow(f, 1);
}

// Design units to device pixels, signed so that it mixes with paint coordinates. The value passes
// through an unsigned type, so it must not be negative.
std::int64_t sc(std::int64_t n) noexcept {
    return static_cast<std::int64_t>(tk_scaled(static_cast<std::uint64_t>(n)));
}

// Margins taken off a narrow cell can leave a negative width; this turns it into 0.
std::int64_t clip(std::int64_t w) noexcept {
    return w > 0 ? w : 0;
}

// Adapts the toolkit's callback signature; arg is the paint index given when the button was built.
void cell_thunk(std::uint64_t arg, std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h,
                std::uint64_t state, TkAppPaint*) {
    launcher_paint_cell(arg, x, y, w, h, state);
}
void pinned_thunk(std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h, TkCustomPaint*) {
    launcher_paint_pinned_head(x, y, w, h);
}
void recommend_thunk(std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h,
                     TkCustomPaint*) {
    launcher_paint_recommend_head(x, y, w, h);
}
void results_thunk(std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h, TkCustomPaint*) {
    launcher_paint_results_head(x, y, w, h);
}
void norec_thunk(std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h, TkCustomPaint*) {
    launcher_paint_norec(x, y, w, h);
}
void user_thunk(std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h, TkCustomPaint*) {
    launcher_paint_user(x, y, w, h);
}
void build_thunk(TkBuildFn*) {
    launcher_ui_build();
}

// These objects live at file scope because the builders pass on their addresses, which have to
// outlast the build call.
TkAppPaint CELL{cell_thunk};
TkCustomPaint PINNED_HEAD{pinned_thunk};
TkCustomPaint RECOMMEND_HEAD{recommend_thunk};
TkCustomPaint RESULTS_HEAD{results_thunk};
TkCustomPaint NOREC{norec_thunk};
TkCustomPaint USER{user_thunk};

// Shared by both layouts. The table is created first, since the settings after it address it by
// ID_LIST.
void result_list(std::int64_t root, std::uint64_t w, std::uint64_t h) noexcept {
    LauncherState& st = launcher_state();
    tk_text_table(root, ID_LIST, w, h, 2, st.result_text);
    tk_set_tall_rows(ID_LIST, true);
    tk_set_table_icons(ID_LIST, st.row_icons);
    tk_set_table_activate(ID_LIST, true);
}

void head(const char* key, std::int64_t x, std::int64_t y, std::int64_t w,
          std::int64_t h) noexcept {
    // Places the text slightly below the middle of the header: at scale 1 and a height of 32 it
    // sits at y + 21.
    tk_draw_text_role(x + sc(4), y + h / 2 + sc(5), clip(w), catalog_text(key), tk_scaled(14), true,
                      C_TEXT);
}

}  // namespace

TkBuildFn LAUNCHER_BUILD{build_thunk};

// The style is read again at every rebuild, so a changed tile_style takes effect with the next
// one.
void launcher_ui_build() noexcept {
    if (launcher_state().tile_style != 0) {
        launcher_ui_tiles();
    } else {
        launcher_ui_list();
    }
}

// Stacks the search field, the home view or a result list, and the footer. The root gap is 0, so
// the spacers and fixed heights alone make up the layout; changing one of them means checking
// PANEL_EXTRA, from which the panel height is computed.
void launcher_ui_tiles() noexcept {
    LauncherState& st = launcher_state();
    const std::int64_t root = tk_content_root();
    tk_set_padding(root, 20);
    tk_set_gap(root, 0);

    sized(tk_text_field(root, ID_SEARCH, 600, st.query), 600, 40);
    tk_set_placeholder(ID_SEARCH, catalog_text("launcher.hint"));
    tk_spacer(root, 600, 8);

    if (st.home_view != 0) {
        const std::int64_t header = tight_row(root);
        tk_custom(header, ID_DRAWN, 400, 32, &PINNED_HEAD);
        // The filler takes what the fixed widths leave: in a 600 wide row, 600 - 400 - 110 = 90
        // units, which puts the button at the right edge.
        filler(header);
        sized(tk_button(header, catalog_text("launcher.all"), ID_ALL_APPS), 110, 28);

        for (std::uint64_t r = 0; r < st.pin_rows; ++r) {
            const std::int64_t row = tight_row(root);
            for (std::uint64_t c = 0; c < TILES_PER_ROW; ++c) {
                // The same k selects the app, the widget id and the paint index: row 1, column 2
                // gives k = 8, id 108 and paint index 8.
                const std::uint64_t k = r * TILES_PER_ROW + c;
                if (k < st.tile_count) {
                    tk_tile_button(row, ID_TILE0 + k, apps_title(st.tiles[k]), 100, 88, k, &CELL);
                } else {
                    // Empty cells keep the size of a tile, so columns stay aligned and a partly
                    // filled row keeps its height.
                    tk_spacer(row, 100, 88);
                }
            }
        }
        tk_spacer(root, 600, 4);
        tk_custom(root, ID_DRAWN, 600, 32, &RECOMMEND_HEAD);
        if (st.rec_count == 0) {
            // The box is as tall as the recommendation rows it replaces, so the footer does not
            // move.
            tk_custom(root, ID_DRAWN, 600, REC_ROW_H * st.rec_rows, &NOREC);
        } else {
            for (std::uint64_t r = 0; r < st.rec_rows; ++r) {
                const std::int64_t row = tight_row(root);
                for (std::uint64_t c = 0; c < 2; ++c) {
                    // Row 1, column 1 gives j = 3, id 133 and paint index 103. The offset
                    // PAINT_REC0 lets the shared CELL painter tell recommendations from tiles.
                    const std::uint64_t j = r * 2 + c;
                    if (j < st.rec_count) {
                        tk_app_button(row, ID_REC0 + j, apps_title(st.recs[j]), 300, 52,
                                      PAINT_REC0 + j, &CELL);
                    } else {
                        tk_spacer(row, 300, 52);
                    }
                }
            }
        }
    } else {
        const std::int64_t header = tight_row(root);
        tk_custom(header, ID_DRAWN, 400, 32, &RESULTS_HEAD);
        filler(header);
        // Only the full app list has a back button; search results do not.
        if (st.all_apps_view != 0) {
            sized(tk_button(header, catalog_text("launcher.back"), ID_BACK), 90, 28);
        }
        // The added 36 stands for the 4 unit spacer and the 32 unit second header of the home
        // view. With 2 and 2 rows both views take 348 units below the search area: 32 + 280 + 36
        // here, 32 + 176 + 4 + 32 + 104 there.
        result_list(root, 600, launcher_tile_block(st.pin_rows, st.rec_rows) + 36);
    }

    tk_spacer(root, 600, 8);
    tk_separator(root);
    const std::int64_t footer = tight_row(root);
    tk_custom(footer, ID_DRAWN, 500, 56, &USER);
    filler(footer);
    sized(tk_icon_button(footer, POWER_GLYPH, catalog_text("power.item"), ID_POWER), 44, 44);
}

// The plain layout: prompt, search field, results and a button row, where the filler pushes the
// run button to the right. Padding and gaps stay as the toolkit sets them.
void launcher_ui_list() noexcept {
    LauncherState& st = launcher_state();
    const std::int64_t root = tk_content_root();
    tk_text_line(root, catalog_text("launcher.prompt"));
    tk_text_field(root, ID_SEARCH, 424, st.query);
    result_list(root, 424, 316);
    const std::int64_t row = tk_row(root);
    tk_button(row, catalog_text("power.item"), ID_POWER);
    filler(row);
    tk_default_button(row, catalog_text("launcher.run"), ID_RUN);
}

void launcher_paint_cell(std::uint64_t index, std::int64_t x, std::int64_t y, std::int64_t w,
                         std::int64_t h, std::uint64_t state) noexcept {
    const LauncherState& st = launcher_state();
    const std::int64_t icon = sc(32);
    // Tile indices end at 17, far below PAINT_REC0, so the two ranges cannot overlap.
    if (index >= PAINT_REC0) {
        const std::uint64_t j = index - PAINT_REC0;
        // The count may have shrunk since the cell was built; an index past it paints nothing.
        if (j >= st.rec_count) return;
        const std::uint64_t app = st.recs[j];
        const char* title = apps_title(app);
        tk_draw_icon(st.rec_icons[j], x + sc(10), y + (h - icon) / 2,
                     static_cast<std::uint64_t>(icon), title);
        // Leaves 54 units for the icon and its margins and 8 on the right: a 300 wide cell at
        // scale 1 has 238 for text.
        const std::int64_t text_w = clip(w - sc(54) - sc(8));
        tk_draw_text_role(x + sc(54), y + sc(22), text_w, title, tk_scaled(14), false, C_TEXT);
        tk_draw_text_role(x + sc(54), y + sc(38), text_w, apps_info(app), tk_scaled(12), false,
                          C_SECONDARY);
        return;
    }
    const std::uint64_t k = index;
    if (k >= st.tile_count) return;
    const char* title = apps_title(st.tiles[k]);
    // Bit 8 marks the focused tile. The ring is inset by 2 units on each side, hence 4 off the
    // width and height.
    if ((state & 8) != 0) {
        tk_stroke_rrect_role(x + sc(2), y + sc(2), w - sc(4), h - sc(4), sc(6), C_ACCENT);
    }
    tk_draw_icon(st.tile_icons[k], x + (w - icon) / 2, y + sc(12), static_cast<std::uint64_t>(icon),
                 title);
    const std::uint64_t size = tk_scaled(12);
    // The title is measured to choose between centring and cutting. In a 100 wide cell at scale 1,
    // a title 60 wide starts at x + 20, while one of 92 or more starts at x + 4 and is limited to
    // 92.
    const std::uint64_t tw = tk_text_width(title, size);
    // Unsigned: a cell narrower than its margins counts as wide enough to centre in.
    if (tw < static_cast<std::uint64_t>(w) - tk_scaled(8)) {
        const auto itw = static_cast<std::int64_t>(tw);
        tk_draw_text_role(x + (w - itw) / 2, y + sc(62), itw + sc(2), title, size, false, C_TEXT);
    } else {
        tk_draw_text_role(x + sc(4), y + sc(62), clip(w - sc(8)), title, size, false, C_TEXT);
    }
}

void launcher_paint_pinned_head(std::int64_t x, std::int64_t y, std::int64_t w,
                                std::int64_t h) noexcept {
    head("launcher.pinned", x, y, w, h);
}

void launcher_paint_recommend_head(std::int64_t x, std::int64_t y, std::int64_t w,
                                   std::int64_t h) noexcept {
    head("launcher.recommend", x, y, w, h);
}

void launcher_paint_results_head(std::int64_t x, std::int64_t y, std::int64_t w,
                                 std::int64_t h) noexcept {
    // The same header serves the full app list and the search results; all_apps_view picks the
    // title.
    head(launcher_state().all_apps_view != 0 ? "launcher.all" : "launcher.results", x, y, w, h);
}

// The height is ignored: the text keeps a fixed distance from the top however many rows the box
// replaces.
void launcher_paint_norec(std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t) noexcept {
    tk_draw_text_role(x + sc(4), y + sc(18), clip(w), catalog_text("launcher.nonerec"),
                      tk_scaled(12), false, C_SECONDARY);
}

// The output needs 5 bytes: up to four of a UTF-8 sequence and the terminator.
void launcher_user_initial(const char* name, char out[5]) noexcept {
    out[0] = 0;
    const auto b = static_cast<unsigned char>(name[0]);
    if (b == 0) return;
    // The whole first character: one byte of a multi-byte sequence would draw as a
    // broken glyph.
    std::uint64_t n = 1;
    // The lead byte gives the sequence length: a name starting with the bytes C3 A9 has n = 2, and
    // both are copied.
    if (b >= 0xF0) {
        n = 4;
    } else if (b >= 0xE0) {
        n = 3;
    } else if (b >= 0xC0) {
        n = 2;
    }
    std::uint64_t k = 0;
    // Only a to z are raised; other characters, including accented letters, are copied as they
    // are.
    out[k++] = (b >= 'a' && b <= 'z') ? static_cast<char>(b - 'a' + 'A') : name[0];
    for (; k < n; ++k) {
        const auto c = static_cast<unsigned char>(name[k]);
        // The terminator is no continuation byte either, so a name that ends inside a sequence
        // stops the copy here, before anything past its end is read.
        if ((c & 0xC0) != 0x80) break;  // a broken sequence keeps what it has
        out[k] = name[k];
    }
    out[k] = 0;
}

void launcher_paint_user(std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h) noexcept {
    const LauncherState& st = launcher_state();
    const std::int64_t d = sc(32);
    const std::int64_t top = y + (h - d) / 2;
    // A corner radius of half the side turns the square into a circle.
    tk_fill_rrect_role(x + sc(8), top, d, d, d / 2, C_ACCENT);
    const std::uint64_t size = tk_scaled(14);
    // Centres a 14 unit line in the circle and goes down to its base: at scale 1, top + 9 + 14 - 2
    // = top + 21. The initial and the name share it, so they line up.
    const std::int64_t base = top + (d - sc(14)) / 2 + sc(14) - sc(2);
    char initial[5];
    launcher_user_initial(st.user_name, initial);
    // With no known name the circle stays blank.
    if (initial[0] != 0) {
        const auto tw = static_cast<std::int64_t>(tk_text_width(initial, size));
        tk_draw_text_role(x + sc(8) + (d - tw) / 2, base, d, initial, size, true, C_FIELD);
    }
    // The name starts 10 units right of the circle, at x + 50 at scale 1. A 500 wide footer leaves
    // it 500 - 32 - 24 = 444, ending 6 units before the edge.
    tk_draw_text_role(x + sc(8) + d + sc(10), base, clip(w - d - sc(24)), st.user_name, size, false,
                      C_TEXT);
}
