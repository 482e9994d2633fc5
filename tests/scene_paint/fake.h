// A recording stand-in for the canvas and text services the painters call. Linked in
// place of the canvas and text libraries, every drawing call appends one line with its
// arguments to `calls` (measuring calls go to `measures`), so that a painter's calls,
// their order, geometry and colours can be compared with expected lines.
//
// Text metrics are simple and exact: a code point advances half the size, the ascent
// is round(0.8 size), the descent round(0.2 size), a line is ascent + descent high
// (or the style's line height), and a text wraps into ceil(width / box width) lines.
//
// Line formats (numbers with %g, colours as 8 hex digits 0xAARRGGBB):
//   rect C x,y wxh                       shape_fill_rect
//   rrect C x,y wxh rR                   shape_fill_rrect
//   stroke C x,y wxh rR wW               shape_stroke_rrect
//   gradient C0>C1 x,y wxh rR d(dx,dy)   shape_gradient_rrect
//   spot C x,y wxh rR c(cx,cy) r(rx,ry)  shape_spot_rrect
//   shadow C x,y wxh rR lift L blur B    effect_shadow_rrect
//   check C x,y sS tT pP | dash C x,y sS tT | dot C x,y dD | triangle C x,y sS
//   image WxH mM tint T x,y wxh          image_draw_fit (view size, mode, tint)
//   ellipsis "text" C aA x,y wW {style} fN
//   wrapped "text" C aA x,y wW step S n N {style} fN
//   xrrect C x,y wxh rR | xtext "text" C aA x,y wW sS | ximage WxH tint T x,y wxh oO
//   layer x,y wxh mM | unlayer A                effect_layer_push / effect_layer_pop
//   merge C kK [x,y wxh rR C]... | merge colours kK [...]   shape_merge_fill(_colors)
//   glass S kK x,y wxh rR                       glass_draw (answers glass_ok)
// {style} is the size followed by what differs from text_style_init: wN weight, i
// italic, lsN, wsN, lhN, nokern, ol:C/W, sh:C/dx,dy, gr:C, dirN. fN is the painter's
// current font (0..3, ? for none).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lib/glim/canvas/canvas_painter.h"

struct TextStyle;

namespace fake {

extern std::vector<std::string> calls;
extern std::vector<std::string> measures;
// What the fake glass_draw answers (false after reset).
extern bool glass_ok;

void reset();
// Lines of calls that start with the prefix.
std::vector<std::string> with(const std::string& prefix);
// The dummy face of slot i (0..3).
FontFace* font(int i);
// A painter whose current font is face 0, with fallback faces 1 and 3 (slot 2 empty).
Painter* painter();
std::string style_text(const TextStyle* s);
// The half-size advance the fake measures with.
double advance(double size);

}  // namespace fake
