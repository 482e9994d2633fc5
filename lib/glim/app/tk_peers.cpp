// Empty-registry answers of the further widget registries (see the header).
#include "lib/glim/app/tk_peers.h"

using i64 = std::int64_t;
using u64 = std::uint64_t;

u64 tk_table_visible_rows(i64) {
    return 0;
}
i64 tk_table_drag(i64, i64, i64) {
    return 0;
}
void tk_table_hover(i64, i64) {}
void tk_table_hover_drag(i64, i64) {}
bool tk_table_clear_drag_target() {
    return false;
}
i64 tk_table_pointer_down(i64, i64, i64, i64) {
    return 0;
}
bool tk_table_cell_at(i64, i64, i64, i64* row, i64* column) {
    *row = -1;
    *column = -1;
    return false;
}
void tk_table_end_drag() {}
i64 tk_table_key(i64, u64) {
    return 0;
}

void tk_tooltip_tick() {}
void tk_tooltip_hover(i64, i64) {}
void tk_tooltip_hide() {}
void tk_paint_tooltip() {}
u64 tk_toggles_changed() {
    return 0;
}
void tk_set_cursor_shape(i64, i64) {}
void tk_draw_slider_labels() {}
void tk_draw_icon_glyph(std::uint32_t, double, double, double, std::uint32_t) {}

void tk_area_pointer(i64, i64) {}
void tk_area_key(u64, u64) {}

void tk_image_view_drag(i64, i64) {}
i64 tk_image_view_down(i64, i64) {
    return 0;
}
i64 tk_editor_view_at(i64, i64) {
    return -1;
}
i64 tk_editor_view_of_node(i64) {
    return -1;
}
bool tk_editor_view_down(i64, i64, i64, i64) {
    return false;
}
void tk_editor_view_drag(i64, i64, i64) {}
void tk_editor_view_key(i64, u64) {}

void tk_a11y_register() {}
