// Empty-registry answers of the registries no module fills yet: the text area and the
// image and editor views (see the header). The table view, tooltips, toggles, pointer
// shape, slider labels, icon glyphs and the accessibility callbacks live in their own
// modules (tk_table, tk_tooltip, tk_toggle, tk_colour, a11y).
#include "lib/glim/app/tk_peers.h"

using i64 = std::int64_t;
using u64 = std::uint64_t;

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
