// The toolkit's module block: one process-wide record holding the app's scene, rule
// sheet and input controller with every registry of the toolkit (text fields, popup
// menu, message dialog, tables, toggles, custom nodes, text area, image and editor
// views), so that the whole state of an app can be saved and restored as one piece.
// Capacities are fixed; nothing grows. Node indexes, table indexes and field slots that
// refer to nothing hold -1; a widget id of 0 means no widget.
#pragma once

#include <cstdint>

#include "lib/glim/scene/input_ctl.h"
#include "lib/glim/scene/scene.h"
#include "lib/glim/scene/style_sheet.h"

// The application's build closure: called with the record itself at every rebuild.
struct TkBuildFn {
    void (*fn)(TkBuildFn* self);
};

constexpr std::int64_t TK_NONE = -1;

// Text fields.
constexpr std::uint64_t TK_FIELD_SLOTS = 24;
constexpr std::uint64_t TK_FIELD_BYTES = 256;  // 255 bytes of text and the NUL
constexpr std::uint64_t TK_FIELD_MAX_TEXT = TK_FIELD_BYTES - 1;
constexpr std::uint64_t TK_PLACEHOLDERS = 8;
constexpr std::uint64_t TK_PASTE_BYTES = 250;
// Default buttons that get the focus ring.
constexpr std::uint64_t TK_FOCUS_RING_MAX = 8;
// Further registries.
constexpr std::uint64_t TK_TABLES = 8;
constexpr std::uint64_t TK_TABLE_ROW_H = 28;
constexpr std::uint64_t TK_TOGGLES = 24;
constexpr std::uint64_t TK_CUSTOM_NODES = 12;
constexpr std::uint64_t TK_SLIDER_LABELS = 16;
constexpr std::uint64_t TK_WIDGET_LABELS = 64;
constexpr std::uint64_t TK_IMAGE_VIEWS = 16;
constexpr std::uint64_t TK_IMAGE_ZOOM = 100;
constexpr std::uint64_t TK_EDITOR_VIEWS = 2;
constexpr std::uint64_t TK_AREA_BYTES = 4096;
constexpr std::uint64_t TK_CONTEXT_WORDS = 10;
// The dialog's "no progress bar".
constexpr std::uint64_t TK_NO_PROGRESS = 255;

// One text field: its text (UTF-8, NUL-terminated), the caret (byte offset), the id the
// application gave it, its node in the current scene, and whether key 1 selected all of
// its text (the next key replaces or keeps the whole text).
struct TkField {
    char text[TK_FIELD_BYTES];
    std::uint64_t caret;
    std::uint64_t id;
    std::int64_t node;
    std::uint8_t select_all;
};

struct TkFields {
    TkField slot[TK_FIELD_SLOTS];
    std::uint64_t count;
    std::uint8_t caret_visible;  // shared by every text widget
};

struct TkKeys {
    std::uint64_t count;          // key events routed by kind since start-up
    std::uint64_t last;           // code of the last one
    std::uint64_t resize_serial;  // wlib's resize counter when last looked at
    std::uint64_t blink_ms;       // when the caret last flipped (or was made visible)
};

struct TkArea {
    char text[TK_AREA_BYTES];
    std::uint64_t caret;
    std::int64_t node;
    std::uint8_t select_all;
};

struct TkMenu {
    std::uint8_t open;
    std::uint64_t x, y;  // canvas pixels, after clamping
    std::uint64_t width;
    const char* items;  // borrowed NUL-terminated texts, one after the other
    std::uint64_t count;
    std::uint64_t highlighted;  // 0-based row
    std::uint64_t choice;       // row + 1; 0 = none
};

// The cell text of a provider table: row -1 is the header. The text stays valid until
// the next call.
struct TkCellProvider {
    const char* (*fn)(std::int64_t row, std::uint64_t column, TkCellProvider* self);
};

constexpr std::uint64_t TK_TABLE_COLUMNS = 6;

struct TkTable {
    std::int64_t node;
    std::uint64_t id;
    std::uint64_t columns;  // 1..6
    std::uint64_t row_h;    // pixels
    std::uint64_t first_row;
    std::uint64_t selected;  // ~0: none
    std::uint64_t rows;
    const char* text;  // borrowed; null for provider tables
    std::uint8_t header;
    std::uint8_t no_header_line;  // a text table: its text has no header line
    std::uint8_t tall;
    std::uint8_t activate;                  // a single click on a row reports the table
    const std::uint64_t* icons;             // borrowed, one word per row; null: no icon column
    std::uint64_t col_w[TK_TABLE_COLUMNS];  // pixels; 0 = share the width
    TkCellProvider* provider;
};

struct TkTables {
    TkTable table[TK_TABLES];
    std::uint64_t count;
    // Drag, hover and drop state: table index and row (or column), -1 none.
    std::int64_t press_table, press_row;
    std::int64_t drag_table, drag_row, drag_column;
    std::int64_t select_table, select_row;
    std::int64_t hover_table, hover_row;
    std::int64_t drop_hover_table, drop_hover_row;
    std::int64_t drop_table, drop_row, drop_column;
    std::uint64_t drop_id;
    std::int64_t drop_x, drop_y;
    // The last row press of any table (row -1 none) and its time, for double clicks.
    std::int64_t last_row;
    std::uint64_t last_ms;
};

struct TkToggle {
    std::int64_t node;
    std::uint64_t id;
    std::int64_t value;
};

// The paint closure of an app-drawn node: called with the node's rectangle in pixels.
struct TkCustomPaint {
    void (*fn)(std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h, TkCustomPaint* self);
};

// A value label beside a slider: the slider's widget id and the values shown at its two
// ends (per mille 0 and 1000).
struct TkSliderLabel {
    std::uint64_t id;
    std::int64_t at_0, at_1000;
    std::uint8_t percent;
};

struct TkToggles {
    TkToggle toggle[TK_TOGGLES];
    std::uint64_t count;
    std::int64_t custom_node[TK_CUSTOM_NODES];
    TkCustomPaint* custom_paint[TK_CUSTOM_NODES];
    std::uint64_t custom_count;
    std::int64_t slider_node[TK_SLIDER_LABELS];
    TkSliderLabel slider[TK_SLIDER_LABELS];
    std::uint64_t slider_count;
};

constexpr std::uint64_t TK_TOOLTIPS = 40;

// Tooltip texts by widget id, and the hover that shows one.
struct TkTooltips {
    std::uint64_t id[TK_TOOLTIPS];
    const char* text[TK_TOOLTIPS];  // borrowed
    std::uint64_t count;
    std::uint64_t hovered;  // widget id, 0 none
    std::uint64_t since_ms;
    std::uint8_t shown;
    std::int64_t x, y;  // last pointer position
};

struct TkWidgetLabels {
    std::uint64_t id[TK_WIDGET_LABELS];
    const char* label[TK_WIDGET_LABELS];
    std::uint64_t count;
};

struct TkImageView {
    std::int64_t node;
    std::uint64_t id;
    std::uint64_t zoom;  // percent
    std::int64_t pan_x, pan_y;
};

struct TkViews {
    TkImageView image[TK_IMAGE_VIEWS];
    std::uint64_t image_count;
    std::int64_t image_drag, image_drag_x, image_drag_y;
    std::int64_t editor_node[TK_EDITOR_VIEWS];
    std::int64_t editor_drag;
};

// Dialog kinds.
constexpr std::uint64_t TK_DIALOG_MESSAGE = 0, TK_DIALOG_INPUT = 1, TK_DIALOG_CHOICE = 2,
                        TK_DIALOG_BUSY = 3;

struct TkDialog {
    std::uint8_t open;
    std::uint64_t kind;
    const char* title;  // borrowed, as are the labels
    const char* text;
    const char* ok_label;
    const char* cancel_label;  // null: a single button
    std::uint64_t result;      // 1-based button; 0 none yet
    std::uint64_t focus;
    std::uint64_t choice_count;
    const char* choice_labels;  // NUL-separated
    std::uint64_t progress;     // percent, TK_NO_PROGRESS = none
    char input[TK_FIELD_BYTES];
    std::uint64_t input_caret;
    std::uint8_t input_select_all;
};

struct TkState {
    std::uint64_t scale;  // 1..4, never 0
    std::int64_t context_x, context_y;
    Scene scene;
    StyleSheet sheet;
    SceneInput input;
    std::uint64_t paint_count;
    std::uint64_t rebuild_count;
    std::uint8_t rebuild;
    std::uint64_t focus_ring[TK_FOCUS_RING_MAX];
    std::uint64_t focus_ring_count;
    TkBuildFn* build;
    TkFields fields;
    TkKeys keys;
    std::int64_t pointer_x, pointer_y;  // last move or press
    TkArea area;
    TkMenu menu;
    TkTables tables;
    TkToggles toggles;
    TkWidgetLabels labels;
    std::uint64_t pending_activation;  // widget id an accessibility action activated
    TkViews views;
    TkDialog dialog;
    TkTooltips tooltips;
    // A step result that could not be returned by the step that produced it.
    std::int64_t deferred_result;
    std::uint64_t saved_context[TK_CONTEXT_WORDS];
};

// The live block.
TkState* tk_state();
