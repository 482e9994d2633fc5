// Registers the painters, hit tests and value functions of every wlib widget kind other
// than the canvas with wlib's widget-kind table, and forgets this library's state.
#pragma once

// Installs one closure per kind (label, button, checkbox, text field, list, table, tabs,
// bar, dropdown, separator, scrollbar, theme tile, card, chart, photo viewer, slider and
// code editor). Safe to call again; wlib_reset_state forgets the registrations.
void wlib_widgets_install();

// Forgets the widget kinds' own state: shortened text, tab layout, photo selection, eye
// trace, and both editor documents (in-process tests only).
void wlib_widgets_reset_state();
