/*
 * Collects the areas to repaint as a few rectangles that stay apart from each other, by growing
 * each new one over everything it meets before storing it.
 */
#include "lib/glim/scene/ui_damage.h"

#include <cstring>

void ui_damage_init(UiDamageSet* set) {
    std::memset(set, 0, sizeof *set);
}

void ui_damage_clear(UiDamageSet* set) {
    set->count = 0;
    set->everything = 0;
}

void ui_damage_all(UiDamageSet* set) {
    set->everything = 1;
}

bool ui_damage_is_clean(const UiDamageSet* set) {
    return !set->everything && set->count == 0;
}

bool ui_damage_overlaps(const UiDamageSet* set, std::uint64_t i, double x0, double y0, double x1,
                        double y1) {
    if (i >= set->count || i >= UI_DAMAGE_MAX) return false;
    return !(set->x0[i] > x1 || x0 > set->x1[i] || set->y0[i] > y1 || y0 > set->y1[i]);
}

void ui_damage_add(UiDamageSet* set, double x0, double y0, double x1, double y1) {
    if (!(x0 < x1) || !(y0 < y1)) return;
    if (set->count > UI_DAMAGE_MAX) set->count = UI_DAMAGE_MAX;
    bool merged = true;
    // A grown rectangle can reach one that was already passed over, so scanning repeats until a
    // full pass merges nothing.
    while (merged) {
        merged = false;
        std::uint64_t i = 0;
        while (i < set->count) {
            if (!ui_damage_overlaps(set, i, x0, y0, x1, y1)) {
                ++i;
                continue;
            }
            if (set->x0[i] < x0) x0 = set->x0[i];
            if (set->y0[i] < y0) y0 = set->y0[i];
            if (set->x1[i] > x1) x1 = set->x1[i];
            if (set->y1[i] > y1) y1 = set->y1[i];
            // The last entry fills the gap and i stays where it is, so the moved rectangle is
            // tested as well.
            const std::uint64_t last = --set->count;
            set->x0[i] = set->x0[last];
            set->y0[i] = set->y0[last];
            set->x1[i] = set->x1[last];
            set->y1[i] = set->y1[last];
            merged = true;
        }
    }
    // Four separate rectangles are already stored, so the new one becomes the bounding box of all
    // five and the only entry, which also makes room for the write below.
    if (set->count == UI_DAMAGE_MAX) {
        for (std::uint64_t i = 0; i < UI_DAMAGE_MAX; ++i) {
            if (set->x0[i] < x0) x0 = set->x0[i];
            if (set->y0[i] < y0) y0 = set->y0[i];
            if (set->x1[i] > x1) x1 = set->x1[i];
            if (set->y1[i] > y1) y1 = set->y1[i];
        }
        set->count = 0;
    }
    const std::uint64_t k = set->count++;
    set->x0[k] = x0;
    set->y0[k] = y0;
    set->x1[k] = x1;
    set->y1[k] = y1;
}
