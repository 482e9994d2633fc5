// Two scenes built and changed alike, one with a cache and one without, run through
// the same frames and compared node by node; random trees and random changes for them;
// and a fake measurer that reads every input a real one would (text bytes, font size,
// paddings, icon, lines, password flag, the painter's fonts, the theme's metrics and
// scale), so a key that leaves one out gives a different size.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "lib/glim/canvas/canvas_painter.h"
#include "lib/glim/scene/scene.h"
#include "lib/glim/scene/scene_cache.h"
#include "lib/glim/scene/scene_services.h"
#include "lib/glim/scene/scroll.h"
#include "lib/glim/scene/style_sheet.h"
#include "lib/glim/ui_records/ui_ctx.h"
#include "lib/glim/ui_records/ui_theme.h"

namespace cachetest {

// Both sides add to these totals and nothing here resets them, so a test has to work with
// differences, as frame_counting_cached does.
inline std::uint64_t measure_calls = 0;
inline std::uint64_t wrap_calls = 0;

// Stand-ins for font faces: only their addresses matter.
inline std::uint64_t fonts[4];

// The painter's current font applies unless the style sets a nonzero face for which the painter
// returns a fallback; a null fallback leaves the current font in place. The font's position in
// fonts gives the factor: &fonts[2] yields 1.5. An address outside the array, or no painter at
// all, yields 1, the same as &fonts[0].
inline double font_factor(const UiContext* ctx, const UiNode* n) {
    if (!ctx->painter) return 1;
    const FontFace* f = canvas_painter_font(ctx->painter);
    const Style* st = &n->style.base;
    if ((st->mask & STYLE_FONT_FACE) && st->font_face != 0) {
        const FontFace* fb = canvas_painter_fallback_font(ctx->painter, st->font_face);
        if (fb) f = fb;
    }
    for (int i = 0; i < 4; ++i)
        if (f == reinterpret_cast<const FontFace*>(&fonts[i])) return 1 + 0.25 * i;
    return 1;
}

// The default of 14 goes through ui_ctx_px like a set size, so a change of scale also reaches text
// whose style names no size. The font factor is applied after scaling.
inline double font_px(const UiContext* ctx, const UiNode* n) {
    const Style* st = &n->style.base;
    const std::int64_t size = (st->mask & STYLE_FONT_SIZE) ? st->font_size : 14;
    return static_cast<double>(ui_ctx_px(ctx, size)) * font_factor(ctx, n);
}

// Gives the padding of one side, which callers double. Apart from STYLE_PAD_X, a bit that is set
// reads pad_y, so only the two padding bits make sense here.
inline double pad(const UiContext* ctx, const UiNode* n, std::uint32_t bit) {
    const Style* st = &n->style.base;
    if (!(st->mask & bit)) return 0;
    return static_cast<double>(ui_ctx_px(ctx, bit == STYLE_PAD_X ? st->pad_x : st->pad_y));
}

// A byte is one to three quarters of the font size wide, by its remainder modulo 3, so the width
// depends on the content and not only on the length. At size 16, "ab" is 8 + 12 = 20 wide; as a
// password each byte counts two quarters, giving 16.
inline double text_w(const UiContext* ctx, const UiNode* n) {
    const double size = font_px(ctx, n);
    double w = 0;
    for (std::uint64_t i = 0; i < n->text_len; ++i) {
        // Without the cast, bytes above 127 would be negative where char is signed, and so could
        // their remainder be.
        const auto b = static_cast<unsigned char>(n->text[i]);
        w += (node_is_password(n) ? 2 : 1 + b % 3) * size / 4;
    }
    return w;
}

// Builds the content size from text and icon, then adds padding on both sides, then applies the
// minimum height. Empty text has no height of its own; otherwise one line is 1.25 times the font
// size rounded down, for instance 17 at size 14.
inline void measure(UiContext* ctx, UiNode* n, double* w, double* h) {
    ++measure_calls;
    const double size = font_px(ctx, n);
    double cw = text_w(ctx, n), ch = n->text_len ? std::floor(size * 1.25) : 0;
    if (n->icon_kind != NODE_ICON_NONE) {
        const double iw = static_cast<double>(ui_ctx_px(ctx, n->icon_w));
        const double ih = static_cast<double>(ui_ctx_px(ctx, n->icon_h));
        // Place 3 stacks icon and text, so widths take the maximum and heights add up; the other
        // places put them side by side, the other way round. Lines beyond the first add height
        // only in the stacked case.
        if (n->icon_place == 3) {
            cw = std::max(cw, iw);
            ch += ih;
            if (node_lines(n) > 1) ch += static_cast<double>(node_lines(n) - 1) * size;
        } else {
            cw += iw;
            ch = std::max(ch, ih);
        }
    }
    double mw = cw + 2 * pad(ctx, n, STYLE_PAD_X), mh = ch + 2 * pad(ctx, n, STYLE_PAD_Y);
    // Metric 14 is the only theme metric read directly here, so a change to it shows up in the
    // size of low nodes. Kind 1 is exempt from the minimum.
    if (n->kind != 1) {
        const double min_h = static_cast<double>(ui_ctx_px(ctx, ctx->theme->metrics[14]));
        if (mh < min_h) mh = min_h;
    }
    *w = mw;
    *h = mh;
}

// Estimates lines as text width over available width, rounded up. Text 200 wide in a width of 100
// with padding 10 has 80 available: 2.5 becomes 3 lines, or 2 when max_lines is 2. With no room
// left the estimate stays at one line.
inline std::uint64_t wrapped(UiContext* ctx, UiNode* n, std::uint64_t max_lines, double* h,
                             double width) {
    ++wrap_calls;
    const double avail = width - 2 * pad(ctx, n, STYLE_PAD_X);
    std::uint64_t lines = 1;
    if (avail > 0) lines = static_cast<std::uint64_t>(std::ceil(text_w(ctx, n) / avail));
    if (lines < 1) lines = 1;
    // This limit comes after the lower bound of one, so max_lines wins: a limit of 0 gives no
    // lines and a height of padding alone.
    if (lines > max_lines) lines = max_lines;
    *h = static_cast<double>(lines) * std::floor(font_px(ctx, n) * 1.25) +
         2 * pad(ctx, n, STYLE_PAD_Y);
    return lines;
}

// The sides are compared by styles, sizes and rectangles, so painting can do nothing.
inline void paint_nothing(UiContext*, UiNode*) {}
inline void paint_xf_nothing(UiContext*, UiNode*, const ComputedStyle*, double, double) {}

// Starts from a copy of the defaults, so entries not replaced below keep their normal behaviour.
// Twin::init does not install the result; a test has to do that before its frames for the fake
// measurer and its counters to take part.
inline SceneServices services() {
    SceneServices s = *scene_services_default();
    s.measure_node = measure;
    s.measure_wrapped = wrapped;
    s.paint_box = s.paint_label_node = s.paint_icon = s.paint_widget = paint_nothing;
    s.paint_node_xf = s.paint_icon_xf = s.paint_widget_xf = paint_xf_nothing;
    s.paint_scrollbar = paint_nothing;
    return s;
}

// Texts the nodes borrow; some tests edit them in place.
inline char texts[16][24];

// The buffers are global and Change::TextInPlace writes into them, so each Twin::init restores
// them; otherwise one test's edits would carry over into the next.
inline void reset_texts() {
    const char* const words[16] = {"Files",
                                   "Settings",
                                   "Terminal",
                                   "Text editor",
                                   "Calculator",
                                   "Photos",
                                   "Music",
                                   "Mail",
                                   "Weather",
                                   "Maps",
                                   "A longer caption",
                                   "Clock",
                                   "Camera",
                                   "Notes",
                                   "Power",
                                   "Recently started and pinned"};
    // A buffer holds 23 characters and the terminator, so the last text is cut to "Recently
    // started and pi".
    for (int i = 0; i < 16; ++i) std::snprintf(texts[i], sizeof texts[i], "%s", words[i]);
}

// Each side has this many scroll views to hand out. Once they are used up, build_random adds plain
// boxes instead.
constexpr std::uint64_t SCROLLS = 8;

// Scroll nodes point into the scrolls array next to their scene, so a built Side must stay where
// it is: a copy's nodes would still point at the original's views.
struct Side {
    Scene scene{};
    ScrollView scrolls[SCROLLS]{};
};

// Deterministic random choices: the same seed gives the same tree and changes.
struct Rng {
    std::mt19937_64 g;
    explicit Rng(std::uint64_t seed) : g(seed) {}
    // Both ends are included, and hi must not be below lo: in(0, -1) would take a remainder by
    // zero. The plain modulo is used with a generator whose sequence the C++ standard fixes, while
    // the results of the standard distributions may vary between libraries.
    std::int64_t in(std::int64_t lo, std::int64_t hi) {
        return lo + static_cast<std::int64_t>(g() % static_cast<std::uint64_t>(hi - lo + 1));
    }
    bool one_in(std::int64_t n) { return in(0, n - 1) == 0; }
};

// The node gets a pointer into texts, so nodes of both sides that draw the same index share the
// same bytes. The length is taken now and stays right because in-place edits replace a letter
// without changing the length.
inline void random_text(Scene* s, std::uint64_t id, Rng& r) {
    const char* t = texts[r.in(0, 15)];
    scene_set_text(s, id, t, std::strlen(t));
}

// A random tree of about `n` nodes under a root column.
inline void build_random(Side* side, std::uint64_t seed, std::uint64_t n) {
    Scene* s = &side->scene;
    Rng r(seed);
    scene_reset(s);
    // Ids of the nodes that may receive children. The root goes in first, so there is a parent to
    // pick from the start.
    std::vector<std::uint64_t> boxes;
    const std::uint64_t root = scene_add_box(s, SCENE_NONE, static_cast<std::int32_t>(r.in(0, 3)),
                                             FLEX_COLUMN, 0, FLEX_ALIGN_STRETCH);
    scene_set_padding(s, root, r.in(0, 8), r.in(0, 8), r.in(0, 8), r.in(0, 8));
    scene_set_gap(s, root, r.in(0, 6), r.in(0, 6));
    boxes.push_back(root);
    std::uint64_t scrolls = 0;
    for (std::uint64_t i = 1; i < n; ++i) {
        // Mostly under one of the latest containers, so that trees get deep.
        const std::uint64_t pick =
            boxes.size() > 4 && r.in(0, 2) != 0
                ? boxes.size() - 1 - static_cast<std::uint64_t>(r.in(0, 3))
                : static_cast<std::uint64_t>(r.in(0, static_cast<std::int64_t>(boxes.size()) - 1));
        // With 10 containers, two picks in three fall on indexes 6 to 9 and the rest on any of the
        // ten. The condition of more than four containers keeps the subtraction above zero: with
        // five, the lowest index it reaches is 1.
        const std::uint64_t parent = boxes[pick];
        // Out of 20 values, 5 give a flex container, 7 a text, 5 a control, 2 an empty box and 1 a
        // scroll view.
        const std::int64_t what = r.in(0, 19);
        std::uint64_t id;
        if (what < 5) {
            id = scene_add_box(s, parent, static_cast<std::int32_t>(r.in(0, 6)),
                               static_cast<std::int32_t>(r.in(0, 3)),
                               static_cast<std::int32_t>(r.in(0, 5)),
                               static_cast<std::int32_t>(r.in(1, 5)));
            s->store[id].flex.wrap = static_cast<std::int32_t>(r.one_in(3) ? r.in(1, 2) : 0);
            s->store[id].flex.align_content = static_cast<std::int32_t>(r.in(0, 6));
            scene_set_gap(s, id, r.in(0, 8), r.in(0, 8));
            scene_set_padding(s, id, r.in(0, 6), r.in(0, 6), r.in(0, 6), r.in(0, 6));
            if (r.one_in(4)) scene_set_pref_size(s, id, static_cast<double>(r.in(40, 300)), 0);
            boxes.push_back(id);
        } else if (what < 12) {
            id = scene_add(s, parent, static_cast<std::int32_t>(SCENE_TEXT));
            random_text(s, id, r);
            if (r.one_in(3)) s->store[id].wrap_lines = static_cast<std::uint64_t>(r.in(1, 4));
            if (r.one_in(10)) {
                // The sizing text is only the first 12 bytes, "Recently sta", hence the explicit
                // length. TextInPlace leaves texts[15] alone, so these bytes stay the same through
                // all changes.
                s->store[id].sizing_text = texts[15];
                s->store[id].sizing_len = 12;
            }
        } else if (what < 17) {
            id = scene_add(s, parent, static_cast<std::int32_t>(SCENE_CONTROL));
            scene_set_ui_kind(s, id, static_cast<std::int32_t>(r.in(0, 22)));
            if (r.one_in(2)) random_text(s, id, r);
            if (r.one_in(3))
                scene_set_pref_size(s, id, static_cast<double>(r.in(0, 120)),
                                    static_cast<double>(r.in(0, 60)));
            if (r.one_in(4)) {
                // The address merely gives the node an icon. The fake measurer looks at the icon's
                // kind, size and place, and the replaced paint functions look at nothing.
                node_set_icon_bitmap(&s->store[id].ui, reinterpret_cast<const UiBitmap*>(&fonts));
                node_set_icon_size(&s->store[id].ui, r.in(8, 32), r.in(8, 32));
                // The range includes 3, the place for which measure stacks icon and text.
                node_set_icon_place(&s->store[id].ui, static_cast<std::uint32_t>(r.in(0, 3)));
            }
            if (r.one_in(6)) node_set_password(&s->store[id].ui, true);
            if (r.one_in(3)) boxes.push_back(id);  // controls with content
        } else if (what < 19 || scrolls == SCROLLS) {
            id = scene_add(s, parent, static_cast<std::int32_t>(SCENE_BOX));
            if (r.one_in(2)) scene_set_grow(s, id, 1000, 1000);
        } else {
            id = scene_add(s, parent, static_cast<std::int32_t>(SCENE_SCROLL));
            ScrollView* sv = &side->scrolls[scrolls++];
            // The count of used views starts at 0 in every build, so a rebuild takes the same
            // views again; clearing them removes the offsets and sizes of the previous tree.
            std::memset(sv, 0, sizeof *sv);
            sv->vw = static_cast<double>(r.in(20, 200));
            sv->vh = static_cast<double>(r.in(20, 200));
            scroll_set_content(sv, static_cast<double>(r.in(0, 400)),
                               static_cast<double>(r.in(0, 400)));
            // The offset is written without regard to the content and may lie past its end:
            // content 100 high in a view 80 high leaves 20 to scroll, while 50 can be drawn.
            // Whatever a frame makes of it must come out alike on both sides.
            sv->oy = static_cast<double>(r.in(0, 50));
            s->store[id].scroll = sv;
            boxes.push_back(id);
        }
        if (id == SCENE_NONE) continue;
        SceneNode* nd = &s->store[id];
        // Classes 1 to 6 here and ids 1 to 40 below are the ranges build_sheet draws its selectors
        // from. Widening one without the other leaves nodes or rules that cannot match.
        if (r.one_in(2)) scene_add_class(s, id, static_cast<std::int32_t>(r.in(1, 6)));
        if (r.one_in(4)) scene_add_class(s, id, static_cast<std::int32_t>(r.in(1, 6)));
        if (r.one_in(3)) scene_set_id(s, id, static_cast<std::int32_t>(r.in(1, 40)));
        if (r.one_in(3)) scene_set_grow(s, id, r.in(0, 2000), r.in(0, 2000));
        if (r.one_in(4)) scene_set_basis(s, id, r.in(0, 120));
        if (r.one_in(6)) {
            nd->min_main = r.in(0, 30);
            // A nonzero maximum is at least 30 and the minimum at most 30, so the two never cross.
            nd->max_main = r.in(0, 1) ? r.in(30, 200) : 0;
        }
        if (r.one_in(5)) nd->align_self = static_cast<std::int32_t>(r.in(1, 5));
        if (r.one_in(8)) node_set_hover(&nd->ui, true);
        if (r.one_in(12)) node_set_disabled(&nd->ui, true);
        if (r.one_in(12)) node_set_checked(&nd->ui, true);
    }
    // A second parentless node: outside the tree.
    if (r.one_in(2)) {
        // diff walks the store by id rather than by the tree, so this node is compared as well.
        const std::uint64_t lone = scene_add(s, SCENE_NONE, static_cast<std::int32_t>(SCENE_TEXT));
        random_text(s, lone, r);
    }
}

// A random sheet over the classes, kinds and states the trees use.
inline void build_sheet(StyleSheet* sheet, std::uint64_t seed) {
    // Tests can use one seed for tree and sheet: the multiplied seed never equals the original, so
    // the two generators do not start out with the same draws. Seed 3 becomes 23758.
    Rng r(seed * 7919 + 1);
    style_sheet_init(sheet);
    const std::int64_t rules = r.in(2, 14);
    for (std::int64_t i = 0; i < rules; ++i) {
        Selector sel = style_sel_init();
        switch (r.in(0, 4)) {
            case 0:
                sel = style_sel_class(static_cast<std::int32_t>(r.in(1, 6)));
                break;
            case 1:
                // 0 to 22 is the range build_random gives to its controls, so these rules can meet
                // nodes of the tree.
                sel.kind = static_cast<std::int32_t>(r.one_in(2) ? r.in(1001, 1002) : r.in(0, 22));
                break;
            case 2:
                sel = style_sel_with_state(style_sel_class(static_cast<std::int32_t>(r.in(1, 6))),
                                           static_cast<std::int32_t>(r.in(1, 5)));
                break;
            case 3:
                sel = style_sel_id(static_cast<std::int32_t>(r.in(1, 40)));
                break;
            default:
                sel = style_sel_class(static_cast<std::int32_t>(r.in(1, 6)));
                // The ancestor class comes from the same 1 to 6 that nodes get, containers
                // included.
                sel.has_ancestor = 1;
                sel.ancestor_class = static_cast<std::int32_t>(r.in(1, 6));
                break;
        }
        Style st;
        style_init(&st);
        switch (r.in(0, 5)) {
            case 0:
                style_with_font(&st, &st, static_cast<std::uint16_t>(r.in(0, 3)),
                                static_cast<std::uint16_t>(r.in(9, 30)));
                break;
            case 1:
                style_with_padding(&st, &st, static_cast<std::uint16_t>(r.in(0, 12)),
                                   static_cast<std::uint16_t>(r.in(0, 12)));
                break;
            case 2:
                st.fixed_w = static_cast<std::uint16_t>(r.in(10, 200));
                // Fields written directly need their mask bit set by hand; without it the value
                // would count as unset.
                st.mask |= STYLE_FIXED_W;
                if (r.one_in(2)) {
                    st.fixed_h = static_cast<std::uint16_t>(r.in(10, 80));
                    st.mask |= STYLE_FIXED_H;
                }
                break;
            case 3:
                // The maximum starts at 12, so it stays above the minimum of 10. The font size bit
                // is set along with the fluid one because font_px reads a node's size only when
                // that bit is present.
                st.fluid_min = 10;
                st.fluid_max = static_cast<std::uint16_t>(r.in(12, 40));
                st.fluid_base = static_cast<std::int16_t>(r.in(4, 12));
                st.fluid_factor = static_cast<std::uint16_t>(r.in(5, 30));
                st.mask |= STYLE_FLUID | STYLE_FONT_SIZE;
                break;
            case 4:
                style_with_text_colour(&st, &st, style_palette(UI_PAL_ACCENT));
                break;
            default:
                style_with_bg(&st, &st, style_rgb(0x336699));
                style_with_border_width(&st, &st, 2);
                break;
        }
        style_sheet_add_style(sheet, &sel, &st);
    }
}

// The kinds of change a test applies between frames.
enum class Change {
    None,
    TextEdit,     // another text for a leaf
    TextInPlace,  // the bytes of a borrowed text rewritten
    State,        // hover, press, focus, disable or check a node
    ClassAdded,
    Resize,        // of a node's preferred size
    Move,          // a leaf early in the tree grows, moving what follows
    Wrap,          // wrap lines of a text leaf
    Scroll,        // a scroll view's offset
    SheetChanged,  // a rule's declaration
    Scale,         // the theme's scale
    Metrics,       // a theme metric
    Font,          // the painter's current or a fallback font
    Fluid,         // the scene's fluid input
    Canvas,        // the frame's rectangle: size or a fractional offset
    Rebuild,       // the same tree added again
};

constexpr Change ALL_CHANGES[] = {
    Change::None,       Change::TextEdit,     Change::TextInPlace, Change::State,
    Change::ClassAdded, Change::Resize,       Change::Move,        Change::Wrap,
    Change::Scroll,     Change::SheetChanged, Change::Scale,       Change::Metrics,
    Change::Font,       Change::Fluid,        Change::Canvas,      Change::Rebuild};

// Applies one random change to a side; the same seed picks the same node on both.
inline void change_side(Side* side, StyleSheet* sheet, Change c, std::uint64_t seed) {
    Scene* s = &side->scene;
    // Each call starts its own generator from the seed. The two sides make the same draws only
    // while their scenes are alike, because the node count and kinds steer how many draws are
    // made.
    Rng r(seed);
    const std::uint64_t count = s->count;
    // pick draws ids from 1 to count - 1, a range that is empty for fewer than two nodes.
    if (count < 2) return;
    // Kind 0 accepts any node, and node 0 is never chosen. After 64 tries without a match the
    // result is node 1 whatever its kind, so a caller asking for a text may get another node,
    // though the same one on both sides.
    auto pick = [&](std::uint32_t kind) {
        for (int tries = 0; tries < 64; ++tries) {
            const auto id =
                static_cast<std::uint64_t>(r.in(1, static_cast<std::int64_t>(count) - 1));
            if (kind == 0 || s->store[id].kind == kind) return id;
        }
        return static_cast<std::uint64_t>(1);
    };
    switch (c) {
        case Change::None:
            break;
        case Change::TextEdit:
            random_text(s, pick(SCENE_TEXT), r);
            break;
        case Change::State: {
            // Each case inverts the flag it finds, so the same change applied twice to an
            // unchanged tree cancels out, and the sides must agree beforehand to agree afterwards.
            UiNode* ui = &s->store[pick(0)].ui;
            switch (r.in(0, 4)) {
                case 0:
                    node_set_hover(ui, !node_is_hover(ui));
                    break;
                case 1:
                    node_set_pressed(ui, !node_is_pressed(ui));
                    break;
                case 2:
                    node_set_focused(ui, !node_is_focused(ui));
                    break;
                case 3:
                    node_set_disabled(ui, !node_is_disabled(ui));
                    break;
                default:
                    node_set_checked(ui, !node_is_checked(ui));
                    break;
            }
            break;
        }
        case Change::ClassAdded:
            scene_add_class(s, pick(0), static_cast<std::int32_t>(r.in(1, 6)));
            break;
        case Change::Resize:
            scene_set_pref_size(s, pick(0), static_cast<double>(r.in(0, 200)),
                                static_cast<double>(r.in(0, 90)));
            break;
        case Change::Move: {
            // The first text leaf gets a longer text: everything after it moves.
            for (std::uint64_t id = 1; id < count; ++id)
                if (s->store[id].kind == SCENE_TEXT && s->store[id].first_child == SCENE_NONE) {
                    // Applied again, the text stays the same and only the newly drawn height can
                    // differ. Without a childless text node nothing changes.
                    scene_set_text(s, id, texts[15], std::strlen(texts[15]));
                    scene_set_pref_size(s, id, 0, static_cast<double>(r.in(20, 60)));
                    break;
                }
            break;
        }
        case Change::Wrap:
            // Unlike build_random, which writes 1 to 4, this can also set the count back to 0.
            s->store[pick(SCENE_TEXT)].wrap_lines = static_cast<std::uint64_t>(r.in(0, 3));
            break;
        case Change::Scroll:
            // Writes every view of the side, including those no node uses, since diff compares
            // them all.
            for (ScrollView& sv : side->scrolls) sv.oy = static_cast<double>(r.in(0, 60));
            break;
        default:  // shared inputs: changed once by the twin
            (void)sheet;
            break;
    }
}

// Both sides share theme, context, painter, sheet and rectangle, so a difference can only come
// from the cache. A test sets cache before init, which hands it to the scene, then fills the
// sheet, builds, and alternates apply and frame. The cache stays the test's to destroy. The
// context points at the theme and painter in here, so a Twin must not be copied or moved after
// init.
struct Twin {
    Side cached, plain;
    SceneCache* cache = nullptr;
    UiTheme theme;
    UiContext ctx;
    Painter painter;
    StyleSheet sheet;
    double fx = 0, fy = 0, fw = 480, fh = 640;

    void init() {
        reset_texts();
        ui_theme_init(&theme, 0);
        canvas_painter_init(&painter);
        // The current font and the two fallbacks get factors 1, 1.25 and 1.5 in font_factor, so
        // measuring with the wrong one shows in the width of any text.
        painter.font = reinterpret_cast<FontFace*>(&fonts[0]);
        painter.fallback[1] = reinterpret_cast<FontFace*>(&fonts[1]);
        painter.fallback[2] = reinterpret_cast<FontFace*>(&fonts[2]);
        ui_ctx_init(&ctx, &theme, &painter);
        style_sheet_init(&sheet);
        for (Side* s : {&cached, &plain}) {
            scene_reset(&s->scene);
            // diff compares last_wrap_w too, so both sides have to start from the same value; -1
            // cannot be mistaken for a real width.
            for (std::uint64_t i = 0; i < s->scene.slots_init; ++i)
                s->scene.store[i].last_wrap_w = -1;
            s->scene.fluid_input = 0;
            s->scene.cache = nullptr;
        }
        // The loop above cleared the cache on both scenes; this is the one setting in which they
        // differ.
        cached.scene.cache = cache;
    }

    void build(std::uint64_t seed, std::uint64_t n) {
        build_random(&cached, seed, n);
        build_random(&plain, seed, n);
    }

    // One change on both sides (shared inputs once). `seed` picks the node and values.
    void apply(Change c, std::uint64_t seed, std::uint64_t tree_seed, std::uint64_t tree_n) {
        Rng r(seed);
        switch (c) {
            case Change::TextInPlace: {
                // Both sides borrow these bytes, so one write changes both. Pointer and length
                // stay the same, and only a key that reads the bytes notices. The range stops at
                // 14 because Move and the sizing texts rely on texts[15].
                char* t = texts[r.in(0, 14)];
                t[0] = static_cast<char>('a' + r.in(0, 25));
                break;
            }
            case Change::SheetChanged:
                // An empty sheet would ask for a draw from 0 to -1.
                if (sheet.count > 0) {
                    ComputedStyle* d = style_sheet_decl(
                        &sheet, static_cast<std::uint64_t>(
                                    r.in(0, static_cast<std::int64_t>(sheet.count) - 1)));
                    // The declaration is edited in place, with each helper reading and writing the
                    // same style; the number of rules does not change, so only their content tells
                    // the sheets apart.
                    style_with_padding(&d->style, &d->style, static_cast<std::uint16_t>(r.in(0, 9)),
                                       static_cast<std::uint16_t>(r.in(0, 9)));
                    style_with_font(&d->style, &d->style, static_cast<std::uint16_t>(r.in(0, 2)),
                                    static_cast<std::uint16_t>(r.in(10, 24)));
                }
                break;
            case Change::Scale:
                // Gives 500 to 1750 in steps of 250, which may be the scale already set.
                ui_theme_set_scale(&theme, r.in(1, 3) * 500 + r.in(0, 1) * 250);
                break;
            case Change::Metrics:
                // This is the metric measure uses as its minimum height, so the change can alter
                // sizes.
                theme.metrics[14] = r.in(10, 40);
                break;
            case Change::Font:
                if (r.one_in(2))
                    painter.font = reinterpret_cast<FontFace*>(&fonts[r.in(0, 3)]);
                else
                    painter.fallback[r.in(1, 2)] = reinterpret_cast<FontFace*>(&fonts[r.in(0, 3)]);
                break;
            case Change::Fluid:
                // The fluid input belongs to each scene rather than to the shared context, so one
                // draw is stored in both.
                cached.scene.fluid_input = plain.scene.fluid_input = r.in(0, 1200);
                break;
            case Change::Canvas:
                if (r.one_in(2)) {
                    fw = static_cast<double>(r.in(200, 900));
                    fh = static_cast<double>(r.in(200, 900));
                } else {
                    // The offset moves by whole units plus quarters across and halves down. These
                    // fractions are exact in binary, and a fraction of 0 gives a pure whole-unit
                    // shift, which leaves the fractional part used by the layout key alone.
                    fx =
                        static_cast<double>(r.in(-40, 40)) + 0.25 * static_cast<double>(r.in(0, 3));
                    fy = static_cast<double>(r.in(-40, 40)) + 0.5 * static_cast<double>(r.in(0, 1));
                }
                break;
            case Change::Rebuild:
                // The caller has to pass the seed and size of the earlier build, or a different
                // tree results. Letters rewritten in texts stay rewritten.
                build(tree_seed, tree_n);
                break;
            default:
                // Both calls get the seed itself, not r, whose state would have moved on after the
                // first side.
                change_side(&cached, &sheet, c, seed);
                change_side(&plain, &sheet, c, seed);
                break;
        }
    }

    template <typename F>
    void both(F f) {
        f(&cached);
        f(&plain);
    }

    void frame() {
        scene_frame(&cached.scene, &ctx, &sheet, fx, fy, fw, fh);
        scene_frame(&plain.scene, &ctx, &sheet, fx, fy, fw, fh);
    }

    // Measure calls of the cached side's frame.
    std::uint64_t frame_counting_cached() {
        const std::uint64_t before = measure_calls + wrap_calls;
        scene_frame(&cached.scene, &ctx, &sheet, fx, fy, fw, fh);
        // Has to be taken before the plain side's frame, which adds to the same counters. A result
        // of 0 means the cached frame never called the measurer.
        const std::uint64_t calls = measure_calls + wrap_calls - before;
        scene_frame(&plain.scene, &ctx, &sheet, fx, fy, fw, fh);
        return calls;
    }

    // Empty when both sides agree; else the first difference.
    std::string diff() const {
        const Scene* a = &cached.scene;
        const Scene* b = &plain.scene;
        char buf[256];
        // Comes first because the loop below indexes both stores up to one count.
        if (a->count != b->count) return "count";
        if (a->stage != b->stage || a->too_deep != b->too_deep ||
            a->overflow_children != b->overflow_children || a->extra_passes != b->extra_passes) {
            std::snprintf(buf, sizeof buf,
                          "scene counters: stage %u/%u deep %lu/%lu over %lu/%lu "
                          "extra %lu/%lu",
                          a->stage, b->stage, (unsigned long)a->too_deep,
                          (unsigned long)b->too_deep, (unsigned long)a->overflow_children,
                          (unsigned long)b->overflow_children, (unsigned long)a->extra_passes,
                          (unsigned long)b->extra_passes);
            return buf;
        }
        for (std::uint64_t id = 0; id < a->count; ++id) {
            const SceneNode* p = &a->store[id];
            const SceneNode* q = &b->store[id];
            const char* what = nullptr;
            // Checks run from causes to effects, styles before sizes before rectangles, and the
            // first mismatch names the difference. Styles are compared byte by byte and sizes
            // without tolerance, so cached results must equal computed ones exactly, not just
            // closely.
            if (std::memcmp(&p->computed, &q->computed, sizeof p->computed) != 0)
                what = "computed style";
            else if (std::memcmp(&p->ui.style, &q->ui.style, sizeof p->ui.style) != 0)
                what = "node style";
            else if (p->measured_w != q->measured_w || p->measured_h != q->measured_h ||
                     p->final_w != q->final_w || p->final_h != q->final_h ||
                     p->ui.measured_w != q->ui.measured_w || p->ui.measured_h != q->ui.measured_h)
                what = "measured size";
            else if (p->line_count != q->line_count || p->ui.lines != q->ui.lines)
                what = "line count";
            else if (p->last_wrap_w != q->last_wrap_w)
                what = "wrap width";
            else if (p->x != q->x || p->y != q->y || p->w != q->w || p->h != q->h ||
                     p->ui.x != q->ui.x || p->ui.y != q->ui.y || p->ui.w != q->ui.w ||
                     p->ui.h != q->ui.h)
                what = "rectangle";
            if (what) {
                // Rectangles and measured sizes are printed whatever differs, so a style or line
                // count mismatch also shows its effect on the geometry.
                std::snprintf(
                    buf, sizeof buf,
                    "node %lu: %s (cached %g,%g %gx%g m %gx%g, plain %g,%g %gx%g m %gx%g)",
                    (unsigned long)id, what, p->x, p->y, p->w, p->h, p->measured_w, p->measured_h,
                    q->x, q->y, q->w, q->h, q->measured_w, q->measured_h);
                return buf;
            }
        }
        for (std::uint64_t i = 0; i < SCROLLS; ++i)
            if (std::memcmp(&cached.scrolls[i], &plain.scrolls[i], sizeof(ScrollView)) != 0)
                return "scroll view " + std::to_string(i);
        return "";
    }
};

// Counters of a cache, for differences between frames.
struct Counts {
    std::uint64_t leaf_hits, leaf_misses, style_hits, style_stores, subtree_hits, subtree_misses,
        layout_hits, layout_misses;
    // The values are matched to the fields by position, here and in the subtraction, so a new
    // counter must take the same place in both lists and in the declaration.
    static Counts of(const SceneCache* c) {
        return {c->leaf_hits,    c->leaf_misses,    c->style_hits,  c->style_stores,
                c->subtree_hits, c->subtree_misses, c->layout_hits, c->layout_misses};
    }
    // Subtract the earlier snapshot from the later one; the other way round the unsigned values
    // wrap to huge numbers.
    Counts operator-(const Counts& o) const {
        return {leaf_hits - o.leaf_hits,       leaf_misses - o.leaf_misses,
                style_hits - o.style_hits,     style_stores - o.style_stores,
                subtree_hits - o.subtree_hits, subtree_misses - o.subtree_misses,
                layout_hits - o.layout_hits,   layout_misses - o.layout_misses};
    }
    // Style stores take the place of style misses. On a difference between two snapshots, 0 means
    // that no leaf, subtree or layout lookup missed and no style was stored in between.
    std::uint64_t misses() const {
        return leaf_misses + style_stores + subtree_misses + layout_misses;
    }
};

}  // namespace cachetest
