/*
 * Builds and combines 2D affine transforms and keeps a stack of them whose top entry is changed in
 * place. Points are columns, x' = a x + c y + tx and y' = b x + d y + ty, so in a product the
 * right factor acts first. The stack functions multiply on the right through xform_stack_concat:
 * the transform added last is the first to touch a point. A stack must be initialised before use.
 */
#include "lib/glim/canvas/xform.h"

#include <cmath>

namespace {

// Index of the top entry; a depth outside 1..16 (a record never initialised) reads the
// first entry.
std::uint64_t top_index(const XformStack* s) {
    const std::int64_t d = s->depth;
    return d >= 1 && d <= static_cast<std::int64_t>(XFORM_STACK_MAX)
               ? static_cast<std::uint64_t>(d - 1)
               : 0;
}

}  // namespace

Xform xform_identity() {
    return Xform{1.0, 0.0, 0.0, 1.0, 0.0, 0.0};
}

Xform xform_translation(double tx, double ty) {
    return Xform{1.0, 0.0, 0.0, 1.0, tx, ty};
}

Xform xform_scaling(double sx, double sy) {
    return Xform{sx, 0.0, 0.0, sy, 0.0, 0.0};
}

// Quarter turns are answered exactly, because std::sin of a rounded pi leaves a tiny remainder
// that would skew straight edges. An angle of -90 wraps to 270 and gives -1.
double xform_sin_deg(double deg) {
    if (std::isnan(deg) || std::isinf(deg)) return 0.0;
    double a = std::fmod(deg, 360.0);
    if (a < 0.0) a += 360.0;
    if (a >= 360.0) a = 0.0;  // a tiny negative angle rounds up to 360
    if (a == 0.0 || a == 180.0) return 0.0;
    if (a == 90.0) return 1.0;
    if (a == 270.0) return -1.0;
    return std::sin(a * (3.14159265358979323846 / 180.0));
}

// The shift by 90 degrees brings the exact quarter turns along: 90 becomes 180 and gives 0.
double xform_cos_deg(double deg) {
    if (std::isnan(deg)) return 0.0;
    return xform_sin_deg(deg + 90.0);
}

// A positive angle turns the x axis towards the y axis: 90 degrees takes (1, 0) to (0, 1).
Xform xform_rotation(double deg) {
    const double s = xform_sin_deg(deg), c = xform_cos_deg(deg);
    return Xform{c, s, -s, c, 0.0, 0.0};
}

Xform xform_rotation_about(double deg, double px, double py) {
    return xform_mul(xform_mul(xform_translation(px, py), xform_rotation(deg)),
                     xform_translation(-px, -py));
}

// The order matters: a translation by 10 times a scaling by 2 takes x = 3 to 16, while the reverse
// takes it to 26.
Xform xform_mul(const Xform& m1, const Xform& m2) {
    Xform m;
    m.a = m1.a * m2.a + m1.c * m2.b;
    m.b = m1.b * m2.a + m1.d * m2.b;
    m.c = m1.a * m2.c + m1.c * m2.d;
    m.d = m1.b * m2.c + m1.d * m2.d;
    m.tx = m1.a * m2.tx + m1.c * m2.ty + m1.tx;
    m.ty = m1.b * m2.tx + m1.d * m2.ty + m1.ty;
    return m;
}

double xform_apply_x(const Xform& m, double x, double y) {
    return m.a * x + m.c * y + m.tx;
}

double xform_apply_y(const Xform& m, double x, double y) {
    return m.b * x + m.d * y + m.ty;
}

double xform_det(const Xform& m) {
    return m.a * m.d - m.b * m.c;
}

// Only a determinant of exactly 0 or NaN fails, and the caller then gets the identity; ok may be
// null.
Xform xform_invert(const Xform& m, bool* ok) {
    const double det = xform_det(m);
    if (det == 0.0 || std::isnan(det)) {
        if (ok) *ok = false;
        return xform_identity();
    }
    Xform r;
    r.a = m.d / det;
    r.b = (0.0 - m.b) / det;
    r.c = (0.0 - m.c) / det;
    r.d = m.a / det;
    // The inverse offset is the old one sent through the inverted linear part and negated, so r.a
    // to r.d must be set first.
    r.tx = 0.0 - (r.a * m.tx + r.c * m.ty);
    r.ty = 0.0 - (r.b * m.tx + r.d * m.ty);
    if (ok) *ok = true;
    return r;
}

// Any index outside 0 to 4 reads ty.
double xform_get(const Xform& m, std::int64_t i) {
    switch (i) {
        case 0:
            return m.a;
        case 1:
            return m.b;
        case 2:
            return m.c;
        case 3:
            return m.d;
        case 4:
            return m.tx;
        default:
            return m.ty;
    }
}

XformStack xform_stack_init() {
    XformStack s;
    xform_stack_init(&s);
    return s;
}

// Depth counts entries, so a fresh stack already has one identity at the top.
void xform_stack_init(XformStack* s) {
    for (std::uint64_t i = 0; i < XFORM_STACK_MAX; ++i) s->entries[i] = xform_identity();
    s->depth = 1;
}

Xform xform_stack_top(const XformStack* s) {
    return s->entries[top_index(s)];
}

void xform_stack_concat(XformStack* s, const Xform& m) {
    Xform* top = &s->entries[top_index(s)];
    *top = xform_mul(*top, m);
}

void xform_stack_translate(XformStack* s, double tx, double ty) {
    xform_stack_concat(s, xform_translation(tx, ty));
}

// Written outermost first: a point moves to the pivot's origin, is scaled, then moves back. With
// sx = 2 and px = 10, x = 12 becomes 2, 4, then 14.
void xform_stack_scale_about(XformStack* s, double sx, double sy, double px, double py) {
    xform_stack_concat(s, xform_translation(px, py));
    xform_stack_concat(s, xform_scaling(sx, sy));
    xform_stack_concat(s, xform_translation(-px, -py));
}

void xform_stack_rotate(XformStack* s, double deg) {
    xform_stack_concat(s, xform_rotation(deg));
}

void xform_stack_rotate_about(XformStack* s, double deg, double px, double py) {
    xform_stack_concat(s, xform_rotation_about(deg, px, py));
}
