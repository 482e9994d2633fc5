// The application toolkit's start-up, window calls, repaint and rebuild requests, the
// UI-scale helpers every toolkit painter uses, the accessors to the module block and the
// instance slots.
//
// Start-up order: tk_set_init_switches, then tk_start (tk_init_wlib, the window with its
// bound canvas, tk_init). The application's loop then runs tk_step while tk_running.
#pragma once

#include <cstdint>

#include "lib/glim/app/tk_state.h"

// Start-up.
void tk_set_init_switches(bool nohit, bool noclip);
bool tk_start(std::uint64_t x, std::uint64_t y, std::uint64_t w, std::uint64_t h, const char* title,
              std::uint64_t flags, TkBuildFn* build);
bool tk_init_wlib();
bool tk_init(TkBuildFn* build);
// Sets the block to its start values (run once, before wlib starts).
void tk_reset();

// Window calls on the toolkit's window.
std::uint64_t tk_window_index();
std::uint64_t tk_window_handle();
void tk_set_title(const char* text);
void tk_set_window_flag1(bool v);
void tk_set_window_flag4(std::uint64_t v);
bool tk_window_active();
bool tk_running();

// Requests.
void tk_request_repaint();
// A repaint of what a change inside one node can reach, for a node whose paint closure
// draws inside its rectangle (a text field): the rectangle widened by the node's ink
// margin as the scene has it from the last painted frame; the whole window when the
// scene has not painted its current build.
void tk_request_repaint_node(std::int64_t node);
void tk_request_rebuild();

// Scale.
std::uint64_t tk_scale();
std::uint64_t tk_scaled(std::uint64_t v);
double tk_scaled_f(double v);
double tk_panel_radius();
double tk_button_radius();
double tk_input_radius();
double tk_pill_radius(double h);
double tk_sub_clamp(double a, double b);

// Accessors to the parts of the block.
Scene* tk_scene();
StyleSheet* tk_style_sheet();
SceneInput* tk_input();
TkBuildFn** tk_build_fn_slot();
// The /etc/caretold flag read at tk_init.
bool tk_caret_old();

// Instances (the count is 1: only instance 0 exists).
constexpr std::uint64_t TK_INSTANCES = 1;
TkState* tk_instance_slot(std::uint64_t i);
bool tk_instance_save();
void tk_instance_load(std::uint64_t i);
bool tk_instance_switch(std::uint64_t i);
std::uint64_t tk_instance_current();

// Forgets the toolkit and its canvas host, as at process start (in-process tests only).
void tk_reset_process_state();
