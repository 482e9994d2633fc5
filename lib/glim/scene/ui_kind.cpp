/*
 * Answers what a node looks like when its style is silent, looking only at the kind number and,
 * for the background, the state. The functions keep no state: colours come back as palette roles
 * and lengths as raw dp metrics of the theme, so the caller still has to resolve colours and
 * convert to pixels. The stateful background lookup handles the kinds that react to state first
 * and hands the rest to the per-kind table.
 */
#include "lib/glim/scene/ui_kind.h"

#include "lib/glim/ui_records/node.h"

StyleValue ui_kind_bg_role(std::int32_t kind, std::int32_t state) {
    if (kind == 2 || kind == 11 || kind == 19) {
        switch (state) {
            case UI_STATE_HOVER:
                return style_palette(UI_PAL_CONTROL_HOVER);
            case UI_STATE_PRESSED:
                return style_palette(UI_PAL_CONTROL_PRESSED);
            case UI_STATE_CHECKED:
                return style_palette(UI_PAL_ACCENT);
            default:
                // Focused and disabled land here too, so these kinds keep the plain control colour
                // in both states.
                return style_palette(UI_PAL_CONTROL);
        }
    }
    // Focus is the one state that changes this kind; hovered or pressed it keeps the field colour.
    if (kind == 6)
        return style_palette(state == UI_STATE_FOCUSED ? UI_PAL_FIELD_FOCUSED : UI_PAL_FIELD);
    return ui_kind_bg_default(kind);
}

StyleValue ui_kind_bg_default(std::int32_t kind) {
    switch (kind) {
        case 0:
        case 1:
        case 3:
        case 4:
        case 5:
        case 7:
        case 21:
        case 22:
            return style_none();
        case 6:
        case 8:
            return style_palette(UI_PAL_FIELD);
        case 12:
        case 14:
            return style_palette(UI_PAL_PANEL);
        case 13:
        case 20:
            return style_palette(UI_PAL_SURFACE);
        case 15:
            return style_palette(UI_PAL_TRACK);
        default:
            return style_palette(UI_PAL_CONTROL);
    }
}

StyleValue ui_kind_border_role(std::int32_t kind) {
    return (kind == 2 || kind == 6) ? style_palette(UI_PAL_BORDER) : style_none();
}

std::int64_t ui_kind_border_width(const UiTheme* theme, std::int32_t kind) {
    return (kind == 2 || kind == 6) ? theme->metrics[4] : 0;
}

std::int64_t ui_kind_radius(const UiTheme* theme, std::int32_t kind) {
    switch (kind) {
        case 1:
        case 15:
            return 0;
        case 6:
            return theme->metrics[3];
        case 13:
        case 20:
            return theme->metrics[1];
        default:
            return theme->metrics[2];
    }
}

std::int64_t ui_kind_pad_x(const UiTheme* theme, std::int32_t kind) {
    return kind == 1 ? 0 : theme->metrics[11];
}

std::int64_t ui_kind_pad_y(const UiTheme* theme, std::int32_t kind) {
    return kind == 1 ? 0 : theme->metrics[12];
}

bool ui_kind_centred(std::int32_t kind) {
    return kind != 1 && kind != 6;
}

std::int32_t ui_kind_elevation(std::int32_t kind) {
    switch (kind) {
        case 13:
        case 22:
            return 2;
        case 20:
            return 1;
        default:
            return 0;
    }
}

// Derived from the level table, so a kind given a level there needs no second entry here.
bool ui_kind_has_elevation(std::int32_t kind) {
    return ui_kind_elevation(kind) != 0;
}
