// Box defaults of the UI kinds, used where a node's style does not give the
// property: background by kind and state, border colour and width, corner radius.
#pragma once

#include <cstdint>

#include "lib/glim/ui_records/style.h"
#include "lib/glim/ui_records/ui_theme.h"

// Kinds 2, 11, 19: hover palette 4, pressed 5, checked 14, else 3; kind 6: focused
// palette 7, else 6; other kinds by kind alone.
StyleValue ui_kind_bg_role(std::int32_t kind, std::int32_t state);
// None for 0, 1, 3, 4, 5, 7, 21, 22; palette 6 for 6 and 8; 1 for 12 and 14; 2 for 13
// and 20; 9 for 15; 3 otherwise.
StyleValue ui_kind_bg_default(std::int32_t kind);
// Palette 8 for kinds 2 and 6, else none.
StyleValue ui_kind_border_role(std::int32_t kind);
// Metric 4 for kinds 2 and 6, else 0 (dp).
std::int64_t ui_kind_border_width(const UiTheme* theme, std::int32_t kind);
// 0 for kinds 1 and 15, metric 3 for 6, metric 1 for 13 and 20, else metric 2 (dp).
std::int64_t ui_kind_radius(const UiTheme* theme, std::int32_t kind);
// Padding x and y (dp): 0 for kind 1, else metric 11 and metric 12.
std::int64_t ui_kind_pad_x(const UiTheme* theme, std::int32_t kind);
std::int64_t ui_kind_pad_y(const UiTheme* theme, std::int32_t kind);
// Text is centred by default in every kind but 1 and 6.
bool ui_kind_centred(std::int32_t kind);
// Elevation level of the box shadow: 2 for kinds 13 and 22, 1 for kind 20, else 0.
std::int32_t ui_kind_elevation(std::int32_t kind);
bool ui_kind_has_elevation(std::int32_t kind);
