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
constexpr std::uint64_t TK_AREA_LINE_BYTES = 320;
constexpr std::uint64_t TK_CONTEXT_WORDS = 10;
// The dialog's "no progress bar".
constexpr std::uint64_t TK_NO_PROGRESS = 255;
// Codes of the most recent counted keys kept for the application (as many events as
// wlib's event ring holds).
constexpr std::uint64_t TK_KEY_RECENT = 64;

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
    std::uint64_t count;                  // key events routed by kind since start-up
    std::uint64_t last;                   // code of the last one
    std::uint64_t recent[TK_KEY_RECENT];  // code of key n at (n - 1) % TK_KEY_RECENT
    std::uint64_t before_result;          // the count when the step's result arose
    std::uint64_t resize_serial;  // wlib's resize counter when last looked at
    std::uint64_t blink_ms;       // when the caret last flipped (or was made visible)
};

struct TkArea {
    char text[TK_AREA_BYTES];  // NUL-terminated, lines end at '\n'
    std::uint64_t caret;
    std::uint64_t top;  // first visible line
    std::int64_t node;
    std::uint8_t select_all;
    char line[TK_AREA_LINE_BYTES];  // one line while painting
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
// Rows that can carry a mark, a label flag or an indent.
constexpr std::uint64_t TK_TABLE_MARK_ROWS = 4096;

// Whether a table takes a drop on a row: non-zero accepts.
struct TkRowAccept {
    std::int64_t (*fn)(std::uint64_t row, TkRowAccept* self);
};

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
    // Options, all off until set. The row arrays are borrowed and must hold a byte for
    // every row below TK_TABLE_MARK_ROWS.
    std::uint8_t hover;             // hover highlight and the row pointer shape
    const std::uint8_t* row_flags;  // 1: a label row
    const std::uint8_t* indents;    // indent level of a row's icon and first column
    std::uint8_t compact;           // compact text: cut cells, right-aligned columns
    std::uint64_t right_columns;    // bit c: column c is right-aligned (compact text)
    std::uint8_t multi_select;      // rows can be marked
    std::uint64_t marks[TK_TABLE_MARK_ROWS / 64];
    std::uint64_t anchor;      // row from which ranges are marked
    std::uint8_t drag_out;     // dragging from a row starts a drag-and-drop
    std::uint8_t drop_target;  // rows accept drops
    TkRowAccept* accept;
    std::uint8_t resizable;  // header columns can be resized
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
    // Drag select (select_table and select_row are the table and the press row): whether
    // a drag-out has started, and the moves seen since the press.
    std::uint8_t drag_started;
    std::uint64_t drag_moves;
    // The drag-out: the table's widget id (0 none), the press row and where it started.
    std::uint64_t drag_out_id;
    std::int64_t drag_out_row, drag_out_x, drag_out_y;
    // Column resize: table (-1 none), column, press x and the two widths at the press.
    std::int64_t resize_table, resize_column, resize_x;
    std::uint64_t resize_w0, resize_w1;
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

// An image view: a borrowed straight-alpha RGBA picture (rows of width x 4 bytes) shown
// at a zoom, turned by quarter turns, panned, with an optional pixel selection.
struct TkImageView {
    std::int64_t node;
    std::uint64_t id;
    const std::uint8_t* pixels;
    std::uint64_t width, height;
    std::uint64_t zoom;      // percent
    std::uint64_t rotation;  // quarter turns clockwise; the low 2 bits count
    std::int64_t pan_x, pan_y;
    std::uint8_t activate;        // a press that starts a pan reports the widget id
    std::uint8_t selection_mode;  // presses on an unrotated image select
    std::uint8_t has_selection;
    std::uint64_t sel_x0, sel_y0, sel_x1, sel_y1;  // inclusive, x0 <= x1, y0 <= y1
};

struct TkViews {
    TkImageView image[TK_IMAGE_VIEWS];
    std::uint64_t image_count;
    // The image view being panned or selected in (-1 none) and the press point; a
    // selection keeps its anchor image point, a pan the pan at the press.
    std::int64_t image_drag, image_drag_x, image_drag_y;
    std::uint8_t image_selecting;
    std::uint64_t image_anchor_u, image_anchor_v;
    std::int64_t image_pan_x0, image_pan_y0;
    // Editor views: the editor instance each shows and its node (-1 none).
    std::int64_t editor_instance[TK_EDITOR_VIEWS];
    std::int64_t editor_node[TK_EDITOR_VIEWS];
    std::uint64_t editor_count;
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
