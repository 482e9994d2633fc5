// The toolkit's module block, start-up, window calls, requests, scale helpers and
// instance slots.
#include "lib/glim/app/tk.h"

#include <cstring>
#include <type_traits>

#include "lib/glim/app/a11y.h"
#include "lib/glim/app/editor.h"
#include "lib/glim/app/glimapp.h"
#include "lib/glim/app/tk_build.h"
#include "lib/glim/app/tk_custom.h"
#include "lib/glim/app/tk_field.h"
#include "lib/glim/app/tk_image_view.h"
#include "lib/glim/app/tk_peers.h"
#include "lib/wlib/display.h"
#include "lib/wlib/widgets/wlib_widgets.h"
#include "lib/wlib/wlib.h"
#include "lib/wlib/wlib_paint.h"
#include "lib/wlib/wlib_win.h"
#include "platform/fs.h"
#include "platform/memory.h"

// Keeps the toolkit's state in one static block and wraps the window, scale, repaint and instance
// calls that work on it. Start-up runs in a fixed order: wlib, then the window, then tk_init,
// which ties the scene, style sheet and input controller together; a step that fails stops the
// rest. Repaint and rebuild requests draw nothing themselves but leave marks in the block. An
// instance switch copies the whole block out to a page-allocated slot and another slot back in, so
// values that must not follow the switch are held in g_p instead.
static_assert(std::is_trivially_copyable_v<TkState>, "the block is saved and restored bytewise");

namespace {

using u64 = std::uint64_t;

TkState g_state;

// Process-wide values outside the block.
struct Process {
    bool nohit = false;
    bool noclip = false;
    // Stays set when wlib_init fails, so a second attempt does not wipe the block again.
    bool reset_done = false;
    bool wlib_ok = false;
    bool caret_old = false;
    // Filled on first use by tk_instance_slot; current is the index of the slot that the live
    // block belongs to.
    TkState* slots[TK_INSTANCES] = {};
    u64 current = 0;
};
Process g_p;

// The index is not range-checked, so callers pass constants.
double metric(u64 i) {
    return static_cast<double>(glimapp_theme()->metrics[i]);
}

}  // namespace

TkState* tk_state() {
    return &g_state;
}

// The switches are only stored here and read when tk_init_wlib calls wlib_init. Once wlib is up, a
// change has no effect.
void tk_set_init_switches(bool nohit, bool noclip) {
    g_p.nohit = nohit;
    g_p.noclip = noclip;
}

// A failure does not undo the earlier steps. After a failed window open, a second call finds
// wlib_ok set and goes straight on to the window.
bool tk_start(u64 x, u64 y, u64 w, u64 h, const char* title, u64 flags, TkBuildFn* build) {
    if (!tk_init_wlib()) return false;
    if (!glimapp_open_window(x, y, w, h, title, flags)) return false;
    return tk_init(build);
}

bool tk_init_wlib() {
    if (g_p.wlib_ok) return true;
    if (!g_p.reset_done) {
        tk_reset();
        g_p.reset_done = true;
    }
    if (!wlib_init(g_p.nohit, g_p.noclip)) return false;
    wlib_widgets_install();
    g_p.wlib_ok = true;
    return true;
}

void tk_reset() {
    TkState& s = g_state;
    // The scene's node store is kept: it is allocated once and lives with the process.
    SceneNode* store = s.scene.store;
    // The stride and slot count describe the kept store, so they are carried over the memset
    // together with its pointer.
    const u64 stride = s.scene.stride, slots = s.scene.slots_init;
    std::memset(static_cast<void*>(&s), 0, sizeof s);
    s.scene.store = store;
    s.scene.stride = stride;
    s.scene.slots_init = slots;
    s.scene.root = SCENE_NONE;
    s.scale = 1;
    s.rebuild = 1;
    // Zero is a valid node index, so after the memset each link needs TK_NONE to mean "no node".
    for (TkField& f : s.fields.slot) f.node = TK_NONE;
    s.fields.caret_visible = 1;
    s.area.node = TK_NONE;
    for (TkTable& t : s.tables.table) {
        t.node = TK_NONE;
        t.columns = 1;
        t.row_h = TK_TABLE_ROW_H;
    }
    TkTables& tb = s.tables;
    // The same holds for table, row and column indexes: a zero left here would read as a press,
    // drag or hover on the first one.
    tb.press_table = tb.press_row = TK_NONE;
    tb.drag_table = tb.drag_row = tb.drag_column = TK_NONE;
    tb.select_table = tb.select_row = TK_NONE;
    tb.hover_table = tb.hover_row = TK_NONE;
    tb.drop_hover_table = tb.drop_hover_row = TK_NONE;
    tb.drop_table = tb.drop_row = tb.drop_column = TK_NONE;
    tb.last_row = TK_NONE;
    tb.drag_out_row = tb.resize_table = tb.resize_column = TK_NONE;
    for (TkToggle& t : s.toggles.toggle) t.node = TK_NONE;
    for (std::int64_t& n : s.toggles.custom_node) n = TK_NONE;
    for (std::int64_t& n : s.toggles.slider_node) n = TK_NONE;
    for (TkImageView& v : s.views.image) {
        v.node = TK_NONE;
        v.zoom = TK_IMAGE_ZOOM;
    }
    s.views.image_drag = s.views.image_drag_x = s.views.image_drag_y = TK_NONE;
    for (std::int64_t& n : s.views.editor_node) n = TK_NONE;
    for (std::int64_t& e : s.views.editor_instance) e = TK_NONE;
    s.views.editor_drag = TK_NONE;
    s.dialog.choice_count = 2;
    s.dialog.progress = TK_NO_PROGRESS;
}

bool tk_init(TkBuildFn* build) {
    TkState& s = g_state;
    // Only the pointer is kept, and every rebuild calls through it, so the closure must outlive
    // its use by the toolkit.
    s.build = build;
    scene_reset(&s.scene);
    scene_set_culling(&s.scene, true);
    style_sheet_init(&s.sheet);
    input_ctl_init(&s.input, &s.scene, glimapp_ui());
    u64 scale = display_scale();
    // A zero scale would turn every scaled length into 0, and the text area divides by its scaled
    // line height.
    if (scale == 0) scale = 1;
    s.scale = scale;
    // The theme takes the scale in thousandths: scale 2 is passed as 2000.
    ui_theme_set_scale(glimapp_theme(), static_cast<std::int64_t>(scale * 1000));
    s.paint_count = 0;
    s.rebuild_count = 0;
    s.rebuild = 1;
    s.pending_activation = 0;
    const plat::kres fd = plat::sys_open("/etc/caretold", plat::O_RDONLY_);
    // Only whether the file opens counts; its contents are not read.
    g_p.caret_old = !plat::is_err(fd);
    if (g_p.caret_old) plat::sys_close(fd);
    tk_a11y_register();
    return true;
}

u64 tk_window_index() {
    return glimapp_window();
}

u64 tk_window_handle() {
    if (glimapp_window_open() == 0) return 0;
    return wlib_win_handle(glimapp_window());
}

void tk_set_title(const char* text) {
    wlib_win_set_title(glimapp_window(), text);
}

void tk_set_window_flag1(bool v) {
    // Hiding takes v = true. All windows are painted at once in both cases, and showing also asks
    // for a full repaint of this one.
    wlib_win_set_hidden(glimapp_window(), v ? 1 : 0);
    wlib_paint_all_timed();
    if (!v) tk_request_repaint();
}

void tk_set_window_flag4(u64 v) {
    wlib_win_set_flag4(glimapp_window(), v);
}

bool tk_window_active() {
    if (glimapp_window_open() == 0) return false;
    return wlib_win_is_active(glimapp_window());
}

bool tk_running() {
    return glimapp_running();
}

void tk_request_repaint() {
    input_ctl_invalidate(&g_state.input);
}

void tk_request_repaint_node(std::int64_t node) {
    const Scene* sc = &g_state.scene;
    const u64 id = static_cast<u64>(node);
    // The sign is tested first because a negative node cast to u64 becomes a huge index. Before
    // the current build has been painted, its node positions cannot be relied on, so the whole
    // window is repainted.
    if (node < 0 || !scene_valid(sc, id) || sc->stage != SCENE_STAGE_PAINTED) {
        tk_request_repaint();
        return;
    }
    // The damage grows by the margin on all four sides: x = 10, w = 100 and a margin of 3 give 7
    // to 113.
    const double m = scene_ink_margin(sc, glimapp_ui(), id);
    const double x = scene_x(sc, id), y = scene_y(sc, id);
    g_state.input.repaint = 1;
    ui_damage_add(&g_state.input.damage, x - m, y - m, x + scene_w(sc, id) + m,
                  y + scene_h(sc, id) + m);
}

void tk_request_rebuild() {
    // The flag stays set until tk_rebuild clears it, so several requests before the next step lead
    // to one rebuild.
    g_state.rebuild = 1;
    tk_request_repaint();
}

u64 tk_scale() {
    return g_state.scale;
}
u64 tk_scaled(u64 v) {
    return v * g_state.scale;
}
double tk_scaled_f(double v) {
    return v * static_cast<double>(g_state.scale);
}
double tk_panel_radius() {
    return metric(1) * static_cast<double>(g_state.scale);
}
double tk_button_radius() {
    return metric(2) * static_cast<double>(g_state.scale);
}
double tk_input_radius() {
    return metric(3) * static_cast<double>(g_state.scale);
}
// A theme with a panel radius of 0 gets square pills too; otherwise the ends are half circles, 12
// for a height of 24.
double tk_pill_radius(double h) {
    return tk_panel_radius() != 0.0 ? h / 2 : 0.0;
}
// Subtraction that stops at zero: 5 and 3 give 2, 3 and 5 give 0.
double tk_sub_clamp(double a, double b) {
    return a <= b ? 0.0 : a - b;
}

Scene* tk_scene() {
    return &g_state.scene;
}
StyleSheet* tk_style_sheet() {
    return &g_state.sheet;
}
SceneInput* tk_input() {
    return &g_state.input;
}
TkBuildFn** tk_build_fn_slot() {
    return &g_state.build;
}
bool tk_caret_old() {
    return g_p.caret_old;
}

TkState* tk_instance_slot(u64 i) {
    if (i >= TK_INSTANCES) return nullptr;
    if (g_p.slots[i] == nullptr)
        g_p.slots[i] = static_cast<TkState*>(plat::page_alloc(sizeof(TkState)));
    return g_p.slots[i];
}

bool tk_instance_save() {
    TkState* slot = tk_instance_slot(g_p.current);
    if (slot == nullptr) return false;
    // The context goes into the block before the copy; saved afterwards, it would be absent from
    // the slot.
    glimapp_save_context(g_state.saved_context);
    std::memcpy(static_cast<void*>(slot), &g_state, sizeof g_state);
    return true;
}

void tk_instance_load(u64 i) {
    if (i >= TK_INSTANCES || g_p.slots[i] == nullptr) return;
    // Pointers in the block are copied as pointers, so the scene's node store is shared with the
    // slot and not duplicated.
    std::memcpy(static_cast<void*>(&g_state), g_p.slots[i], sizeof g_state);
    glimapp_restore_context(g_state.saved_context);
}

bool tk_instance_switch(u64 i) {
    if (i >= TK_INSTANCES) return false;
    if (i == g_p.current) return true;
    // The save comes before the check on slot i, so a switch that fails there has still refreshed
    // the current slot.
    if (!tk_instance_save()) return false;
    // Whether slot i exists is asked without allocating it.
    if (g_p.slots[i] == nullptr) return false;
    tk_instance_load(i);
    g_p.current = i;
    return true;
}

u64 tk_instance_current() {
    return g_p.current;
}

void tk_reset_process_state() {
    for (TkState*& slot : g_p.slots) {
        if (slot != nullptr) plat::page_free(slot, sizeof(TkState));
        slot = nullptr;
    }
    // The store must be freed before the memset below erases its only pointer here.
    if (g_state.scene.store != nullptr)
        plat::page_free(g_state.scene.store, SCENE_CAP * sizeof(SceneNode));
    std::memset(static_cast<void*>(&g_state), 0, sizeof g_state);
    // This also clears reset_done and wlib_ok, so the next start runs tk_reset and wlib_init
    // again.
    g_p = Process{};
    tk_build_reset_state();
    tk_field_reset_state();
    tk_custom_reset_state();
    editor_reset_state();
    tk_image_view_reset_state();
    a11y_reset_state();
    glimapp_reset_state();
}
