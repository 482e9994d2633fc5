// Affine transforms: the 2D matrix that moves, rotates and scales drawing, and the
// transform stack whose top the transformed drawing routines apply.
//
// A point maps as x' = a x + c y + tx, y' = b x + d y + ty; y grows downwards, so a
// positive angle (in degrees) turns clockwise on the screen. xform_mul(m1, m2) maps by
// m2 first. Every stack operation multiplies the top on the right, so the operation
// called last acts on the coordinates first: callers give the outermost step first.
//
// Quarter turns are exact: their matrices hold only 0, 1 and -1, so integer points stay
// integer points.
#pragma once

#include <cstdint>

struct Xform {
    double a, b, c, d, tx, ty;
};

constexpr std::uint64_t XFORM_STACK_MAX = 16;

// Every entry starts as the identity; the top is entries[depth - 1]. Nothing pushes or
// pops, so the depth stays 1 and every operation acts on the first entry.
struct XformStack {
    Xform entries[XFORM_STACK_MAX];
    std::int64_t depth;
};

Xform xform_identity();
Xform xform_translation(double tx, double ty);
Xform xform_scaling(double sx, double sy);
Xform xform_rotation(double deg);
// Rotation about (px, py).
Xform xform_rotation_about(double deg, double px, double py);
Xform xform_mul(const Xform& m1, const Xform& m2);
double xform_apply_x(const Xform& m, double x, double y);
double xform_apply_y(const Xform& m, double x, double y);
double xform_det(const Xform& m);
// The inverse; a determinant of 0 or NaN gives the identity and *ok false.
Xform xform_invert(const Xform& m, bool* ok);
// Field i: 0 a, 1 b, 2 c, 3 d, 4 tx; any other index gives ty.
double xform_get(const Xform& m, std::int64_t i);

// Sine and cosine of an angle in degrees, exact at multiples of 90; NaN gives 0.
double xform_sin_deg(double deg);
double xform_cos_deg(double deg);

XformStack xform_stack_init();
void xform_stack_init(XformStack* s);
Xform xform_stack_top(const XformStack* s);
void xform_stack_concat(XformStack* s, const Xform& m);
void xform_stack_translate(XformStack* s, double tx, double ty);
// Scaling by (sx, sy) about (px, py).
void xform_stack_scale_about(XformStack* s, double sx, double sy, double px, double py);
void xform_stack_rotate(XformStack* s, double deg);
void xform_stack_rotate_about(XformStack* s, double deg, double px, double py);
