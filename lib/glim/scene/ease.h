// Easing curves (presets, cubic Bezier, steps, damped spring) and the premultiplied
// colour interpolation of animations. Progress values are 0..1.
#pragma once

#include <cstdint>

constexpr std::int32_t EASE_LINEAR = 0, EASE_IN = 1, EASE_OUT = 2, EASE_IN_OUT = 3, EASE_STEPS = 4,
                       EASE_SPRING = 5, EASE_CUSTOM = 6;

struct Easing {
    std::int32_t type;  // any value other than 0..5 is a custom cubic Bezier
    double x1, y1, x2, y2;
    std::int64_t steps;
    double mass, stiffness, damping;
};

// Linear, Bezier points (0, 0, 1, 1), 1 step, spring (1, 100, 10).
Easing ease_init();
Easing ease_bezier(std::int32_t type, double x1, double y1, double x2, double y2);
// 1 ease-in, 2 ease-out, 3 ease-in-out; any other type gives the initial values.
Easing ease_preset(std::int32_t type);
// Ease-out with (0, 0, 0, 1): steeper than preset 2.
Easing ease_out();
// The eased value of x (clamped to [0, 1]). Steps of 0 or fewer give 1 at once.
double ease_eval(const Easing* e, double x);
// The Bezier parameter whose x coordinate is x (Newton, then bisection).
double ease_bezier_solve(double x1, double x2, double x);
// The step response of a damped spring at time t (seconds).
double ease_spring(double mass, double stiffness, double damping, double t);
// Premultiplied interpolation of two 0xAARRGGBB colours; t clamped to [0, 1].
std::uint32_t ease_lerp_argb(std::uint32_t a, std::uint32_t b, double t);
// A channel value 0..1 as a byte: trunc(clamp(v * 255 + 0.5, 0, 255)), NaN as 0.
std::uint32_t ease_pack_channel(double v);
