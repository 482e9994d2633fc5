/*
 * Moves numbers, colours and widget styles towards new targets over time and asks the host for
 * frames while they move. Two fixed tables in AnimHost hold the state: single values found by key
 * and property, and widget transitions found by key alone. When a target changes, both continue
 * from the interpolated value and not from the old end point. Progress advances only when a value
 * or widget is asked for with a new time, so callers must ask on every frame. Single values damage
 * the open scope's box if there is one; widget transitions request a full redraw.
 */
#include "lib/glim/scene/anim.h"

#include <cmath>
#include <cstring>

#include "lib/base/num.h"
#include "lib/glim/scene/ui_kind.h"
#include "lib/glim/ui_records/ui_colour.h"

namespace {

// The negated test also sends NaN to 0.
double clamp01(double x) {
    if (!(x > 0)) return 0;
    return x < 1 ? x : 1;
}

double channel(std::uint32_t c, int shift) {
    return ((c >> shift) & 0xFF) / 255.0;
}

// The hook can supply an identity that outlasts the node's address; without one, or when it
// returns null, the node itself is the key. The host must not be null. Keys are only compared as
// pointers in this code.
const void* mapped_key(const AnimHost* host, const UiNode* node) {
    if (host->key_hook.enabled && host->key_hook.fn) {
        const void* k = host->key_hook.fn(host->key_hook.user, node);
        if (k) return k;
    }
    return node;
}

// Clamps before narrowing, since a plain cast would wrap 65536 to 0.
std::uint16_t to_u16(double v) {
    const std::int64_t i = num_f64_to_i64(v);
    return static_cast<std::uint16_t>(i < 0 ? 0 : (i > 65535 ? 65535 : i));
}

}  // namespace

// The standard sRGB curve, with a straight segment near black. Negative input takes that segment
// as well, so pow never sees a negative base here or in the inverse below.
double anim_srgb_to_linear(double x) {
    return x <= 0.04045 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
}

double anim_linear_to_srgb(double x) {
    return x <= 0.0031308 ? 12.92 * x : 1.055 * std::pow(x, 1 / 2.4) - 0.055;
}

// Takes gamma-encoded channels in 0..1, makes them linear, mixes them into three cone-like
// responses and takes cube roots before the second matrix. Each row of the first matrix sums to 1,
// so white gives a lightness of about 1 with a and b about 0.
void anim_to_oklab(double r, double g, double b, double* out_l, double* out_a, double* out_b) {
    r = anim_srgb_to_linear(r);
    g = anim_srgb_to_linear(g);
    b = anim_srgb_to_linear(b);
    const double l = std::cbrt(0.4122214708 * r + 0.5363325363 * g + 0.0514459929 * b);
    const double m = std::cbrt(0.2119034982 * r + 0.6806995451 * g + 0.1073969566 * b);
    const double s = std::cbrt(0.0883024619 * r + 0.2817188376 * g + 0.6299787005 * b);
    *out_l = 0.2104542553 * l + 0.7936177850 * m - 0.0040720468 * s;
    *out_a = 1.9779984951 * l - 2.4285922050 * m + 0.4505937099 * s;
    *out_b = 0.0259040371 * l + 0.7827717662 * m - 0.8086757660 * s;
}

// Runs the steps of anim_to_oklab backwards, with cubes undoing the cube roots. Nothing is clamped
// here, so a colour outside the sRGB gamut comes out below 0 or above 1.
void anim_from_oklab(double lv, double a, double b, double* out_r, double* out_g, double* out_b) {
    double l = lv + 0.3963377774 * a + 0.2158037573 * b;
    double m = lv - 0.1055613458 * a - 0.0638541728 * b;
    double s = lv - 0.0894841775 * a - 1.2914855480 * b;
    l = l * l * l;
    m = m * m * m;
    s = s * s * s;
    *out_r = anim_linear_to_srgb(4.0767416621 * l - 3.3077115913 * m + 0.2309699292 * s);
    *out_g = anim_linear_to_srgb(-1.2684380046 * l + 2.6097574011 * m - 0.3413193965 * s);
    *out_b = anim_linear_to_srgb(-0.0041960863 * l - 0.7034186147 * m + 1.7076147010 * s);
}

// Mixes in Oklab, where equal steps look more even than in sRGB. Alpha stays out of the conversion
// and is mixed linearly: 0x00 and 0xFF at t 0.5 give 0.5.
std::uint32_t anim_mix_oklab(std::uint32_t a, std::uint32_t b, double t) {
    t = clamp01(t);
    double la, aa, ba, lb, ab, bb;
    anim_to_oklab(channel(a, 16), channel(a, 8), channel(a, 0), &la, &aa, &ba);
    anim_to_oklab(channel(b, 16), channel(b, 8), channel(b, 0), &lb, &ab, &bb);
    double r, g, bl;
    anim_from_oklab(la + (lb - la) * t, aa + (ab - aa) * t, ba + (bb - ba) * t, &r, &g, &bl);
    const double alpha = channel(a, 24) + (channel(b, 24) - channel(a, 24)) * t;
    return ease_pack_channel(alpha) << 24 | ease_pack_channel(r) << 16 | ease_pack_channel(g) << 8 |
           ease_pack_channel(bl);
}

void anim_host_init(AnimHost* host) {
    // Zeroing comes first, as it leaves both tables empty and the key hook disabled; the nonzero
    // defaults and the damage set are then laid over it.
    std::memset(host, 0, sizeof *host);
    host->duration = 120;
    host->easing = ease_preset(EASE_OUT);
    ui_damage_init(&host->damage);
}

bool anim_host_redraw_requested(const AnimHost* host) {
    return host->redraw_requested != 0;
}

// True only when the damage set describes the whole change. One request made outside a scope sets
// full_redraw, which rules out a partial frame until anim_host_clear_redraw.
bool anim_host_partial(const AnimHost* host) {
    return host->redraw_requested && !host->full_redraw && !ui_damage_is_clean(&host->damage);
}

UiDamageSet* anim_host_damage(AnimHost* host) {
    return &host->damage;
}

void anim_host_clear_redraw(AnimHost* host) {
    host->redraw_requested = 0;
    host->full_redraw = 0;
    ui_damage_clear(&host->damage);
}

void anim_request_redraw(AnimHost* host) {
    host->redraw_requested = 1;
    if (host->scope_open)
        ui_damage_add(&host->damage, host->scope_x0, host->scope_y0, host->scope_x1,
                      host->scope_y1);
    else
        host->full_redraw = 1;
}

// Progress 1 means at rest. With started still 0, the first target asked for is taken over without
// animating.
void anim_value_init(AnimValue* v) {
    std::memset(v, 0, sizeof *v);
    v->duration = 1;
    v->progress = 1;
    v->easing = ease_out();
}

void anim_value_progress(AnimValue* v, std::int64_t now) {
    if (v->progress >= 1) return;
    // Subtracting as doubles avoids signed overflow when the two times are far apart.
    const double elapsed = static_cast<double>(now) - static_cast<double>(v->start);
    // A duration of 0 or less has nothing to run: the value is at its target.
    if (v->duration > 0 && elapsed < static_cast<double>(v->duration)) {
        // A clock that reads earlier than the start counts as no time elapsed. Halfway, 60 of 120
        // ms, the easing is given 0.5.
        const double p = ease_eval(&v->easing, elapsed > 0 ? elapsed / v->duration : 0);
        // An easing may reach or pass 1 before the time is up. Storing 1 would mark the value as
        // finished, ending both its updates and its redraw requests, so it is held just below.
        v->progress = p >= 1 ? 0.999999 : p;
    } else {
        v->progress = 1;
    }
}

// Returns the value at the given time and starts a new run whenever the target changes. For
// example, a move from 0 to 100 that stood at progress 0.4 and is now sent to 20 restarts from 40,
// so nothing jumps.
double anim_value_f64(AnimValue* v, std::int64_t now, std::int64_t duration, double target) {
    if (!v->started) {
        v->from = v->to = target;
        v->progress = 1;
        v->started = 1;
        return target;
    }
    if (target != v->to) {
        // Uses the progress stored by the previous call, which is the value last shown. It must
        // run before the target is replaced on the next line.
        v->from = v->from + (v->to - v->from) * v->progress;
        v->to = target;
        v->start = now;
        v->duration = duration;
        v->progress = duration <= 0 ? 1 : 0;
    }
    anim_value_progress(v, now);
    return v->from + (v->to - v->from) * v->progress;
}

// The colour twin of anim_value_f64, with its own end points but the same started, start and
// progress fields. One slot can therefore serve a number or a colour but not both, so the two need
// different property numbers on the same key.
std::uint32_t anim_value_colour(AnimValue* v, std::int64_t now, std::int64_t duration,
                                std::uint32_t target) {
    if (!v->started) {
        v->from_colour = v->to_colour = target;
        v->progress = 1;
        v->started = 1;
        return target;
    }
    if (target != v->to_colour) {
        v->from_colour = ease_lerp_argb(v->from_colour, v->to_colour, v->progress);
        v->to_colour = target;
        v->start = now;
        v->duration = duration;
        v->progress = duration <= 0 ? 1 : 0;
    }
    anim_value_progress(v, now);
    return ease_lerp_argb(v->from_colour, v->to_colour, v->progress);
}

// Finds the slot for a key and property or claims one. The returned pointer is good only until the
// slot is claimed by another key. Returns null when the table is full and nothing in it is idle.
AnimValue* anim_value_slot(AnimHost* host, std::int64_t now, const void* key,
                           std::int32_t property) {
    const std::uint64_t n = host->value_count < ANIM_VALUES ? host->value_count : ANIM_VALUES;
    for (std::uint64_t i = 0; i < n; ++i) {
        if (host->value_keys[i] == key && host->value_props[i] == property) {
            host->value_used[i] = now;
            return &host->values[i];
        }
    }
    // ANIM_VALUES is one past the last index and stands for no slot found.
    std::uint64_t slot = ANIM_VALUES;
    if (n < ANIM_VALUES) {
        slot = n;
        host->value_count = n + 1;
    } else {
        const double idle_before = static_cast<double>(now) - ANIM_IDLE_MS;
        for (std::uint64_t i = 0; i < ANIM_VALUES; ++i) {
            // A slot used within the idle time is never taken, so a running animation that is
            // still being asked for keeps its state. Among the idle ones the least recently used
            // goes first.
            if (static_cast<double>(host->value_used[i]) >= idle_before) continue;
            if (slot == ANIM_VALUES || host->value_used[i] < host->value_used[slot]) slot = i;
        }
        if (slot == ANIM_VALUES) return nullptr;
    }
    host->value_keys[slot] = key;
    host->value_props[slot] = property;
    host->value_used[slot] = now;
    // Without this a reused slot would start from its former owner's value.
    anim_value_init(&host->values[slot]);
    return &host->values[slot];
}

namespace {

// Without a host or a free slot the target is returned directly, so the caller still shows the
// right end value, just without movement.
double get_f64(UiContext* ctx, const void* key, std::int32_t property, std::int64_t duration,
               double target) {
    AnimHost* host = ctx->host;
    if (!host) return target;
    AnimValue* v = anim_value_slot(host, ctx->now, key, property);
    if (!v) return target;
    const double out = anim_value_f64(v, ctx->now, duration, target);
    // Asks for another frame only while the value is moving, so a settled interface stops
    // redrawing.
    if (v->progress < 1) anim_request_redraw(host);
    return out;
}

// Takes the target before the duration, the reverse of get_f64. Both are integers, so swapped
// arguments would still compile.
std::uint32_t get_colour(UiContext* ctx, const void* key, std::int32_t property,
                         std::uint32_t target, std::int64_t duration) {
    AnimHost* host = ctx->host;
    if (!host) return target;
    AnimValue* v = anim_value_slot(host, ctx->now, key, property);
    if (!v) return target;
    const std::uint32_t out = anim_value_colour(v, ctx->now, duration, target);
    if (v->progress < 1) anim_request_redraw(host);
    return out;
}

}  // namespace

double anim_f64(UiContext* ctx, const UiNode* node, std::int32_t property, std::int64_t duration,
                double target) {
    return get_f64(ctx, node, property, duration, target);
}

std::uint32_t anim_colour(UiContext* ctx, const UiNode* node, std::int32_t property,
                          std::uint32_t target, std::int64_t duration) {
    return get_colour(ctx, node, property, target, duration);
}

double anim_f64_keyed(UiContext* ctx, const UiNode* node, std::int32_t property,
                      std::int64_t duration, double target) {
    // Checked here because mapped_key reads the host before get_f64 gets to test it.
    if (!ctx->host) return target;
    return get_f64(ctx, mapped_key(ctx->host, node), property, duration, target);
}

std::uint32_t anim_colour_keyed(UiContext* ctx, const UiNode* node, std::int32_t property,
                                std::uint32_t target, std::int64_t duration) {
    if (!ctx->host) return target;
    return get_colour(ctx, mapped_key(ctx->host, node), property, target, duration);
}

// Sets the box that redraw requests damage until anim_scope_end. There is one box and no stack: a
// nested begin replaces the outer box, and its end closes the scope for both.
void anim_scope_begin(UiContext* ctx, double x0, double y0, double x1, double y1) {
    AnimHost* host = ctx->host;
    if (!host) return;
    host->scope_x0 = x0;
    host->scope_y0 = y0;
    host->scope_x1 = x1;
    host->scope_y1 = y1;
    host->scope_open = 1;
}

void anim_scope_end(UiContext* ctx) {
    if (ctx->host) ctx->host->scope_open = 0;
}

// Starts at rest with both end points equal. Channels 3 and 4 stay 0.
void anim_transition_init(AnimTransition* t, std::int32_t state, std::uint32_t colour,
                          double radius, double border, double opacity) {
    std::memset(t, 0, sizeof *t);
    t->state = state;
    t->duration = 120;
    t->easing = ease_preset(EASE_OUT);
    t->from_colour = t->to_colour = colour;
    t->from[0] = t->to[0] = radius;
    t->from[1] = t->to[1] = border;
    t->from[2] = t->to[2] = opacity;
    t->progress = 1;
}

void anim_transition_set_duration(AnimTransition* t, std::int64_t ms) {
    // Raised to at least 1 here, whereas a state duration of 0 is kept and means that the general
    // duration applies.
    t->duration = ms <= 0 ? 1 : ms;
}
void anim_transition_set_easing(AnimTransition* t, const Easing* e) {
    t->easing = *e;
}
void anim_transition_set_oklab(AnimTransition* t, std::uint8_t on) {
    t->oklab = on;
}
void anim_transition_set_state_duration(AnimTransition* t, std::int32_t state, std::int64_t ms) {
    if (state < 0 || state > 5) return;
    t->state_durations[state] = ms < 0 ? 0 : ms;
}

namespace {

// What a widget should look like in one state. ch holds radius, border width, opacity in 0..1, a
// constant 0, and a value of -1 for hover or 1 for pressed.
struct Targets {
    std::uint32_t colour;
    double ch[5];
};

// Works out the targets from the node's current style, so the base style must be the widget's own
// and not an animated one when this is called. A radius of 6 becomes 8 on hover and 4 when
// pressed; a radius of 1 is held at 0 when pressed.
Targets transition_targets(const UiContext* ctx, const UiNode* node, std::int32_t s) {
    const UiTheme* theme = ctx->theme;
    const StyleBlock* block = &node->style;
    const Style* st = &block->base;
    Targets t;
    const StyleValue bg = style_bg_for(block, s, ui_kind_bg_role(node->kind, s));
    // A background that is not a colour becomes 0, which is fully transparent, so a fade to or
    // from it also changes the alpha.
    t.colour = style_is_colour(bg) ? ui_colour_opaque(ui_theme_resolve(theme, bg)) : 0;
    double radius = static_cast<double>(
        (st->mask & STYLE_RADIUS) ? st->radius : ui_kind_radius(theme, node->kind));
    if (s == UI_STATE_HOVER) radius += 2;
    if (s == UI_STATE_PRESSED) radius -= 2;
    t.ch[0] = radius < 0 ? 0 : radius;
    double border = static_cast<double>((st->mask & STYLE_BORDER_WIDTH)
                                            ? st->border_width
                                            : ui_kind_border_width(theme, node->kind));
    if (s == UI_STATE_FOCUSED) border += static_cast<double>(theme->metrics[5]);
    t.ch[1] = border;
    t.ch[2] = style_opacity_for(block, s) / 255.0;
    t.ch[3] = 0;
    t.ch[4] = s == UI_STATE_HOVER ? -1 : (s == UI_STATE_PRESSED ? 1 : 0);
    return t;
}

std::uint32_t transition_colour(const AnimTransition* t) {
    return t->oklab ? anim_mix_oklab(t->from_colour, t->to_colour, t->progress)
                    : ease_lerp_argb(t->from_colour, t->to_colour, t->progress);
}

double transition_channel(const AnimTransition* t, int i) {
    return t->from[i] + (t->to[i] - t->from[i]) * t->progress;
}

// Starts a run towards g from the values shown now. These are read before any end point or the
// progress is overwritten, which keeps an interrupted transition from jumping.
void transition_start(AnimTransition* t, const Targets* g, std::int32_t s, std::int64_t now) {
    const std::uint32_t colour = transition_colour(t);
    double cur[5];
    bool differs = colour != g->colour;
    for (int i = 0; i < 5; ++i) {
        cur[i] = transition_channel(t, i);
        if (cur[i] != g->ch[i]) differs = true;
    }
    // The head start applies only when the last run had practically finished and something really
    // changes; an interrupted run gets none.
    const std::int64_t h =
        (t->progress >= 0.999 && t->head_start > 0 && differs) ? t->head_start : 0;
    t->from_colour = colour;
    t->to_colour = g->colour;
    for (int i = 0; i < 5; ++i) {
        t->from[i] = cur[i];
        t->to[i] = g->ch[i];
    }
    t->state = s;
    // Moving the start back makes the first frame show some movement: with now 1000 and a head
    // start of 16 the run starts at 984, so at 1000 it is already 16 ms in.
    t->start = num_wrap_add(now, -h);
    t->progress = 0;
}

// Works like anim_value_slot but is keyed by widget alone. Sets fresh when the caller has to
// initialise the slot, and returns ANIM_TRANSITIONS when none can be had.
std::uint64_t transition_slot(AnimHost* host, const void* key, std::int64_t now, bool* fresh) {
    *fresh = false;
    const std::uint64_t n =
        host->slot_count < ANIM_TRANSITIONS ? host->slot_count : ANIM_TRANSITIONS;
    for (std::uint64_t i = 0; i < n; ++i) {
        if (host->slot_keys[i] == key) {
            host->slot_used[i] = now;
            return i;
        }
    }
    std::uint64_t slot = ANIM_TRANSITIONS;
    if (n < ANIM_TRANSITIONS) {
        slot = n;
        host->slot_count = n + 1;
    } else {
        const double idle_before = static_cast<double>(now) - ANIM_IDLE_MS;
        for (std::uint64_t i = 0; i < ANIM_TRANSITIONS; ++i) {
            if (static_cast<double>(host->slot_used[i]) >= idle_before) continue;
            if (slot == ANIM_TRANSITIONS || host->slot_used[i] < host->slot_used[slot]) slot = i;
        }
        if (slot == ANIM_TRANSITIONS) return slot;
    }
    host->slot_keys[slot] = key;
    host->slot_used[slot] = now;
    *fresh = true;
    return slot;
}

}  // namespace

// Writes the style for this moment into the node's base style and returns whether anything moved.
// Meant to be called for each frame; a missing argument, another kind of node or a full table
// leaves the node untouched.
bool anim_widget_transition(AnimHost* host, UiContext* ctx, UiNode* node, std::int64_t now) {
    if (!host || !ctx || !node || !ctx->theme) return false;
    const std::int32_t kind = node->kind;
    if (kind != 2 && kind != 3 && kind != 6 && kind != 11 && kind != 19) return false;

    bool fresh = false;
    const std::uint64_t slot = transition_slot(host, mapped_key(host, node), now, &fresh);
    if (slot >= ANIM_TRANSITIONS) return false;
    AnimTransition* t = &host->transitions[slot];
    if (fresh) {
        // Keeps the widget's own style before the first animated values are written over it.
        host->base_styles[slot] = node->style.base;
        const std::int32_t s = node_state(node);
        const Targets g = transition_targets(ctx, node, s);
        anim_transition_init(t, s, g.colour, g.ch[0], g.ch[1], g.ch[2]);
        t->duration = host->duration;
        t->easing = host->easing;
        t->oklab = host->oklab ? 1 : 0;
        t->head_start = host->head_start;
        for (int i = 0; i < 6; ++i)
            if (host->state_durations[i] > 0) t->state_durations[i] = host->state_durations[i];
        // Also fills channels 3 and 4, which anim_transition_init does not take. The next two
        // lines then put the run in the past and mark it complete, so a widget seen for the first
        // time appears in its state without animating.
        transition_start(t, &g, s, now);
        t->start = num_wrap_add(now, -100000);
        t->progress = 1;
    }

    // The end of this function overwrites the base style, so the saved one must be put back first.
    // Otherwise targets would build on the previous frame's output and a hover radius would grow
    // by 2 with each change. While the slot lives, the saved copy is the one that counts.
    node->style.base = host->base_styles[slot];

    bool changed = false;
    const std::int32_t s = node_state(node);
    if (s != t->state) {
        const Targets g = transition_targets(ctx, node, s);
        transition_start(t, &g, s, now);
        changed = true;
    }

    std::int64_t duration = t->duration;
    // A state's own duration wins when positive; 0 falls back to the general one.
    if (t->state >= 0 && t->state <= 5 && t->state_durations[t->state] > 0)
        duration = t->state_durations[t->state];
    // A slot without a positive duration shows its target at once.
    const double x = duration > 0
                         ? clamp01((static_cast<double>(now) - static_cast<double>(t->start)) /
                                   static_cast<double>(duration))
                         : 1.0;
    const double p = ease_eval(&t->easing, x);
    // The step onto the final value still counts as a change, so it gets drawn. On the following
    // call the progress is equal and the redraws stop.
    if (p != t->progress) changed = true;
    t->progress = p;

    Style* st = &node->style.base;
    const std::uint32_t colour = transition_colour(t);
    style_with_bg(st, st, style_rgb(colour));
    // The colour's alpha is folded into the widget's opacity: opacity 0.5 with alpha 128 gives
    // about 64 of 255. The clamp holds back an easing that overshoots.
    const double op = clamp01(transition_channel(t, 2) * ((colour >> 24) & 0xFF) / 255.0) * 255;
    style_with_opacity(st, st, static_cast<std::uint32_t>(num_f64_to_i64(op)));
    const double a = transition_channel(t, 0) + 0.5, b = transition_channel(t, 1) + 0.5;
    // An overshooting easing can push the radius or border below zero, so both are held at 0
    // before the conversion.
    style_with_radius(st, st, to_u16(a > 0 ? a : 0));
    style_with_border_width(st, st, to_u16(b > 0 ? b : 0));

    if (changed) {
        // Sets both flags directly, bypassing anim_request_redraw, so an open scope does not
        // narrow this redraw to its box.
        host->redraw_requested = 1;
        host->full_redraw = 1;
    }
    return changed;
}
