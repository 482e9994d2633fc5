// The modal dialog: a card with a title, a line of text and one or two buttons, centred
// in the canvas. While open it takes every event of the step; a chosen button closes it,
// the step returns -3 and the application takes the 1-based result. The record also
// describes an input dialog (a text field above the buttons), a choice dialog (a row of
// labelled buttons), a busy dialog (no buttons) and a progress bar.
//
// Lengths are device pixels; n dp is n times the integer UI scale.
#pragma once

#include <cstdint>

#include "lib/glim/app/glimapp.h"

// Step result of a closed dialog.
constexpr std::int64_t TK_RESULT_DIALOG = -3;

void tk_dialog_open(const char* title, const char* text, const char* ok_label,
                    const char* cancel_label);
void tk_dialog_reset(std::uint64_t kind);
void tk_dialog_select(std::uint64_t i);
std::uint64_t tk_dialog_take_result();
bool tk_dialog_is_open();
void tk_paint_dialog();
std::int64_t tk_dialog_event(const TkEvent* ev);

// Geometry, recomputed on each use.
std::uint64_t tk_dialog_buttons();
std::uint64_t tk_dialog_w();
std::uint64_t tk_dialog_h();
std::int64_t tk_dialog_x();
std::int64_t tk_dialog_y();
std::int64_t tk_dialog_button_top();
std::uint64_t tk_dialog_button_w();
std::int64_t tk_dialog_button_x(std::uint64_t i);
const char* tk_dialog_label(std::uint64_t i);
