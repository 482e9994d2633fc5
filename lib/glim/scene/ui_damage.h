// A damage set: at most four rectangles that must be repainted plus a whole-surface
// flag. Rectangles that overlap or touch merge; a fifth separate one collapses all.
#pragma once

#include <cstdint>

constexpr std::uint64_t UI_DAMAGE_MAX = 4;

struct UiDamageSet {
    double x0[UI_DAMAGE_MAX];
    double y0[UI_DAMAGE_MAX];
    double x1[UI_DAMAGE_MAX];  // exclusive
    double y1[UI_DAMAGE_MAX];  // exclusive
    std::uint64_t count;
    std::uint8_t everything;
};

void ui_damage_init(UiDamageSet* set);
void ui_damage_clear(UiDamageSet* set);
// Marks the whole surface; the stored rectangles stay.
void ui_damage_all(UiDamageSet* set);
bool ui_damage_is_clean(const UiDamageSet* set);
// Rectangle i and the given one overlap or touch.
bool ui_damage_overlaps(const UiDamageSet* set, std::uint64_t i, double x0, double y0, double x1,
                        double y1);
// Empty rectangles (x0 >= x1 or y0 >= y1, or NaN edges) are ignored.
void ui_damage_add(UiDamageSet* set, double x0, double y0, double x1, double y1);
