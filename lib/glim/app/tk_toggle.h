// Toggles and slider labels.
//
// A toggle is a widget id whose node value the toolkit keeps across rebuilds (check
// boxes, switches, sliders). The step compares every built toggle node's value with the
// stored one once per pass; a change is stored and the widget's id becomes the step's
// result when nothing else was activated. Accessibility reads and sets toggle values
// through the same calls. At most 24 toggles, kept until the toolkit resets.
//
// A slider label shows a slider's value beside it, mapped from per mille to the range
// given at registration, drawn after the scene.
#pragma once

#include <cstdint>

// Registers the id as a toggle (at most 24; the first value is the node's) and binds the
// node of the current build to it; an already registered id gives its stored value and
// checked flag to the new node. The registry index, or -1 when it is full.
std::int64_t tk_toggle_bind(std::uint64_t id, std::int64_t node);
std::int64_t tk_toggle_find(std::uint64_t id);
std::int64_t tk_toggle_value(std::uint64_t id);
// -1 when the id is not registered; else stores the value, sets a built node's value and
// checked flag and requests a rebuild; 0.
std::int64_t tk_toggle_set(std::uint64_t id, std::int64_t value);
// tk_toggles_changed (the step's call) is declared in tk_peers.h.

// Slider labels (at most 16): the registry index, or -1.
std::int64_t tk_slider_label_add(std::uint64_t id, std::int64_t at_0, std::int64_t at_1000,
                                 bool percent);
// The label text of entry i ("" for an unknown index); valid until the next call.
const char* tk_slider_label(std::uint64_t i);
