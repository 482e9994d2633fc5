// Animation: OKLab colour mixing, animated values keyed by node and property, and a
// state-transition animator for controls, all hanging on an AnimHost that a UI
// context may point to. Without a host every getter returns its target at once.
#pragma once

#include <cstdint>

#include "lib/glim/scene/ease.h"
#include "lib/glim/scene/ui_damage.h"
#include "lib/glim/ui_records/node.h"
#include "lib/glim/ui_records/style.h"
#include "lib/glim/ui_records/ui_ctx.h"

constexpr std::uint64_t ANIM_TRANSITIONS = 32;
constexpr std::uint64_t ANIM_VALUES = 48;
constexpr std::int64_t ANIM_IDLE_MS = 2000;  // a slot idle this long may be reused

struct AnimValue {
    double from, to;
    std::uint32_t from_colour, to_colour;  // 0xAARRGGBB
    std::int64_t start;                    // ms
    std::int64_t duration;                 // ms
    double progress;                       // 1 = at rest
    Easing easing;
    std::uint32_t started;
};

struct AnimTransition {
    std::int32_t state;  // state index the slot is heading for
    std::int64_t duration;
    Easing easing;
    std::int64_t start;
    std::uint32_t from_colour, to_colour;  // background, 0xAARRGGBB
    // A corner radius dp, B border width dp, C opacity 0..1, D and E spare channels.
    double from[5], to[5];
    double progress;
    std::uint8_t oklab;
    std::int64_t state_durations[6];  // 0 = the default duration
    std::int64_t head_start;
};

// Maps a node to the key its animations are stored under (a null answer keeps the node).
struct AnimKeyHook {
    const void* (*fn)(void* user, const UiNode* node);
    void* user;
    std::int32_t enabled;
};

struct AnimHost {
    const void* slot_keys[ANIM_TRANSITIONS];
    Style base_styles[ANIM_TRANSITIONS];
    AnimTransition transitions[ANIM_TRANSITIONS];
    std::uint64_t slot_count;
    std::int64_t slot_used[ANIM_TRANSITIONS];
    std::int64_t duration;
    Easing easing;
    std::int32_t oklab;
    std::int32_t redraw_requested;
    AnimKeyHook key_hook;
    std::int64_t head_start;
    std::int64_t state_durations[6];
    const void* value_keys[ANIM_VALUES];
    std::int32_t value_props[ANIM_VALUES];
    std::int64_t value_used[ANIM_VALUES];
    AnimValue values[ANIM_VALUES];
    std::uint64_t value_count;
    std::int32_t full_redraw;
    UiDamageSet damage;
    double scope_x0, scope_y0, scope_x1, scope_y1;
    std::uint8_t scope_open;
};

// Colour science.
double anim_srgb_to_linear(double x);
double anim_linear_to_srgb(double x);
void anim_to_oklab(double r, double g, double b, double* out_l, double* out_a, double* out_b);
void anim_from_oklab(double l, double a, double b, double* out_r, double* out_g, double* out_b);
// Mix of two 0xAARRGGBB colours in OKLab; alpha interpolated straight.
std::uint32_t anim_mix_oklab(std::uint32_t a, std::uint32_t b, double t);

// Empty host: no slots, default duration 120 ms, easing preset 2, sRGB mixing.
void anim_host_init(AnimHost* host);
bool anim_host_redraw_requested(const AnimHost* host);
// A redraw was requested, no full redraw, and the damage set is not clean.
bool anim_host_partial(const AnimHost* host);
UiDamageSet* anim_host_damage(AnimHost* host);
// The owner has looked: requests, full-redraw flag and damage are cleared.
void anim_host_clear_redraw(AnimHost* host);
void anim_request_redraw(AnimHost* host);

// Animated values.
void anim_value_init(AnimValue* v);
void anim_value_progress(AnimValue* v, std::int64_t now);
double anim_value_f64(AnimValue* v, std::int64_t now, std::int64_t duration, double target);
std::uint32_t anim_value_colour(AnimValue* v, std::int64_t now, std::int64_t duration,
                                std::uint32_t target);
// The slot of (key, property), reused or newly taken; null when none is free.
AnimValue* anim_value_slot(AnimHost* host, std::int64_t now, const void* key,
                           std::int32_t property);

// Getters for painters: the animated value, or the target without a host.
double anim_f64(UiContext* ctx, const UiNode* node, std::int32_t property, std::int64_t duration,
                double target);
std::uint32_t anim_colour(UiContext* ctx, const UiNode* node, std::int32_t property,
                          std::uint32_t target, std::int64_t duration);
double anim_f64_keyed(UiContext* ctx, const UiNode* node, std::int32_t property,
                      std::int64_t duration, double target);
std::uint32_t anim_colour_keyed(UiContext* ctx, const UiNode* node, std::int32_t property,
                                std::uint32_t target, std::int64_t duration);
// A redraw scope around a node's painting: requests inside it damage the rectangle.
void anim_scope_begin(UiContext* ctx, double x0, double y0, double x1, double y1);
void anim_scope_end(UiContext* ctx);

// State transitions.
void anim_transition_init(AnimTransition* t, std::int32_t state, std::uint32_t colour,
                          double radius, double border, double opacity);
void anim_transition_set_duration(AnimTransition* t, std::int64_t ms);
void anim_transition_set_easing(AnimTransition* t, const Easing* e);
void anim_transition_set_oklab(AnimTransition* t, std::uint8_t on);
void anim_transition_set_state_duration(AnimTransition* t, std::int32_t state, std::int64_t ms);
// Eases a button, switch, text field, tab or flat button (kinds 2, 3, 6, 11, 19)
// toward the look of its state; true while something changed.
bool anim_widget_transition(AnimHost* host, UiContext* ctx, UiNode* node, std::int64_t now);
