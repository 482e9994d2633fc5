// The start-menu-shaped scene and its style sheet shared by the scene benchmarks.
#pragma once

#include <cstdint>
#include <string>

#include "lib/glim/scene/scene.h"
#include "lib/glim/scene/style_sheet.h"
#include "lib/glim/ui_records/ui_theme.h"

namespace benchmenu {

// Supplies one style sheet and one node tree, so that the benchmarks including it time the same
// work. Both functions first reset the record they are given and can therefore be called again
// before another run. Tree and sheet meet through class constants and kinds: tiles carry CLS_TILE,
// for which the sheet has rules, while the cell and secondary-text rules serve the grid in
// scene_tree_bench.cpp. Nodes are addressed by the indices scene_add returns, so the order of the
// calls matters.
constexpr std::int32_t CLS_ROW = 11, CLS_CELL = 12, CLS_TEXT = 13, CLS_TILE = 7776;

// Users index this with a remainder of 8, so that divisor has to follow the number of entries.
inline const char* const words[] = {"Files",      "Settings", "Terminal", "Text editor",
                                    "Calculator", "Photos",   "Music",    "Mail"};

// A fresh sheet: cell padding and hover, secondary text, borderless tiles with a
// pressed state, and 16 px labels.
inline void init_sheet(StyleSheet* sheet_p) {
    StyleSheet& sheet = *sheet_p;
    style_sheet_init(&sheet);
    Style st;
    style_init(&st);
    style_with_padding(&st, &st, 4, 2);
    Selector cell = style_sel_class(CLS_CELL);
    style_sheet_add_style(&sheet, &cell, &st);
    // st is reused, so it is reset before the next rule; without this the hover rule would carry
    // the cell padding as well.
    style_init(&st);
    style_with_bg(&st, &st, style_palette(UI_PAL_CONTROL_HOVER));
    Selector hover = style_sel_with_state(style_sel_class(CLS_CELL), UI_STATE_HOVER);
    style_sheet_add_style(&sheet, &hover, &st);
    style_init(&st);
    style_with_text_colour(&st, &st, style_palette(UI_PAL_TEXT_SECONDARY));
    Selector text = style_sel_class(CLS_TEXT);
    style_sheet_add_style(&sheet, &text, &st);
    style_init(&st);
    style_with_border_width(&st, &st, 0);
    Selector tile = style_sel_class(CLS_TILE);
    style_sheet_add_style(&sheet, &tile, &st);
    style_init(&st);
    // Sets just the background and leaves the border width to the plain tile rule above.
    style_with_bg(&st, &st, style_palette(UI_PAL_CONTROL_PRESSED));
    Selector pressed = style_sel_with_state(style_sel_class(CLS_TILE), UI_STATE_PRESSED);
    style_sheet_add_style(&sheet, &pressed, &st);
    style_init(&st);
    style_with_font(&st, &st, 0, 16);
    Selector label = style_sel_init();
    // Selects by kind instead of class, since the menu's text nodes are given no class.
    label.kind = 1002;
    style_sheet_add_style(&sheet, &label, &st);
}

// Roughly the start menu: a search field, a grid of 18 pinned tiles (each a button with
// an icon and a label), six recommendations (two lines each), an all-apps button and a
// bottom bar with the user and the power button.
inline std::uint64_t build_start_menu(Scene* scene_p) {
    Scene& scene = *scene_p;
    scene_reset(&scene);
    const auto root = scene_add_box(&scene, SCENE_NONE, 0, FLEX_COLUMN, 0, FLEX_ALIGN_STRETCH);
    scene_set_padding(&scene, root, 8, 8, 8, 8);
    scene_set_gap(&scene, root, 8, 8);
    auto text = [&scene](std::uint64_t parent, const char* t) {
        const auto id = scene_add(&scene, parent, static_cast<std::int32_t>(SCENE_TEXT));
        scene_set_text(&scene, id, t, std::char_traits<char>::length(t));
        scene_set_pref_size(&scene, id, 0, 24);
        return id;
    };
    // The caller picks the id and must keep it distinct: fixed controls use 1 to 4, counted ones
    // start at 100.
    auto button = [&scene](std::uint64_t parent, const char* t, std::int32_t id) {
        const auto b = scene_add(&scene, parent, static_cast<std::int32_t>(SCENE_CONTROL));
        scene_set_ui_kind(&scene, b, 2);
        scene_set_text(&scene, b, t, std::char_traits<char>::length(t));
        scene_set_id(&scene, b, id);
        return b;
    };
    const auto search = scene_add(&scene, root, static_cast<std::int32_t>(SCENE_CONTROL));
    scene_set_ui_kind(&scene, search, 6);
    scene_set_id(&scene, search, 1);
    scene_set_pref_size(&scene, search, 0, 36);
    const auto head = scene_add_box(&scene, root, 0, FLEX_ROW, 0, FLEX_ALIGN_CENTRE);
    // Has to stay the fourth node added, after root, search and head: scene_cache_bench.cpp
    // changes this label's text through the fixed index 3.
    text(head, "Pinned");
    const auto spacer = scene_add(&scene, head, static_cast<std::int32_t>(SCENE_BOX));
    // An otherwise bare box that takes up the row's free space and so pushes the button after it
    // to the far end.
    scene_set_grow(&scene, spacer, 1000, 1000);
    button(head, "All apps >", 2);
    // Runs on through three sections: tiles take 100 to 117, recommendations 118 to 123 and the
    // list rows 124 to 138.
    std::int32_t id = 100;
    for (int r = 0; r < 3; ++r) {
        const auto row = scene_add_box(&scene, root, 0, FLEX_ROW, 0, FLEX_ALIGN_START);
        scene_set_gap(&scene, row, 8, 8);
        for (int c = 0; c < 6; ++c) {
            const auto tile = button(row, "", id++);
            scene_add_class(&scene, tile, CLS_TILE);
            scene_set_pref_size(&scene, tile, 96, 84);
            // The tile is itself a flex container, a column that centres the icon and the label
            // below it.
            scene_set_flex(&scene, tile, FLEX_COLUMN, FLEX_JUSTIFY_CENTRE, FLEX_ALIGN_CENTRE);
            const auto icon = scene_add(&scene, tile, static_cast<std::int32_t>(SCENE_BOX));
            scene_set_pref_size(&scene, icon, 32, 32);
            // Tile 2 of row 1 has index 8, which wraps round to "Files".
            text(tile, words[(r * 6 + c) % 8]);
        }
    }
    text(root, "Recommended");
    for (int r = 0; r < 3; ++r) {
        const auto row = scene_add_box(&scene, root, 0, FLEX_ROW, 0, FLEX_ALIGN_START);
        for (int c = 0; c < 2; ++c) {
            const auto item = button(row, "", id++);
            // Both items of a row get the same grow values, so they share its free space equally.
            scene_set_grow(&scene, item, 1000, 1000);
            scene_set_flex(&scene, item, FLEX_ROW, 0, FLEX_ALIGN_CENTRE);
            const auto icon = scene_add(&scene, item, static_cast<std::int32_t>(SCENE_BOX));
            scene_set_pref_size(&scene, icon, 32, 32);
            const auto col = scene_add_box(&scene, item, 0, FLEX_COLUMN, 0, FLEX_ALIGN_START);
            text(col, words[(r + c) % 8]);
            text(col, "Recently started");
        }
    }
    const auto bar = scene_add_box(&scene, root, 0, FLEX_ROW, 0, FLEX_ALIGN_CENTRE);
    scene_set_padding(&scene, bar, 16, 8, 16, 8);
    const auto user = button(bar, "", 3);
    scene_set_flex(&scene, user, FLEX_ROW, 0, FLEX_ALIGN_CENTRE);
    const auto avatar = scene_add(&scene, user, static_cast<std::int32_t>(SCENE_BOX));
    scene_set_pref_size(&scene, avatar, 32, 32);
    text(user, "user");
    const auto gap = scene_add(&scene, bar, static_cast<std::int32_t>(SCENE_BOX));
    scene_set_grow(&scene, gap, 1000, 1000);
    button(bar, "Power", 4);
    // The all-apps list of the hidden page: rows with an icon and a name.
    const auto list = scene_add_box(&scene, root, 0, FLEX_COLUMN, 0, FLEX_ALIGN_STRETCH);
    // Fifteen rows of three nodes plus the list box make 46 nodes, close to a third of the scene.
    for (int i = 0; i < 15; ++i) {
        const auto item = button(list, "", id++);
        scene_set_flex(&scene, item, FLEX_ROW, 0, FLEX_ALIGN_CENTRE);
        const auto icon = scene_add(&scene, item, static_cast<std::int32_t>(SCENE_BOX));
        scene_set_pref_size(&scene, icon, 24, 24);
        text(item, words[i % 8]);
    }
    // Comes to 149: 6 down to the head row's button, 57 for the tile grid, 1 heading, 33 for
    // recommendations, 6 for the bar and 46 for the list.
    return scene_count(&scene);
}

}  // namespace benchmenu
