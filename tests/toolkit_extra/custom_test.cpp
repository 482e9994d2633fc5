// App-drawn nodes and buttons with their paint states, the button class rules, colour
// operations, icon words (glyph, bitmap record, colour) by pixel, clipped text and label
// wrapping.
#include <cmath>
#include <functional>
#include <string>

#include "lib/glim/app/tk_colour.h"
#include "lib/glim/app/tk_custom.h"
#include "lib/glim/app/tk_draw.h"
#include "lib/glim/app/tk_table.h"
#include "tests/toolkit_extra/extra_fixture.h"

namespace {

// The tests hand the toolkit callbacks that record their calls or draw, then check the records and
// the pixels of the simulated window. Each recorder starts with the closure head the toolkit knows
// and casts that pointer back to reach its own data. For drawing tests, start_canvas builds one
// custom node, steps once and keeps a picture of the surface, which at() reads relative to the
// node. Tests that change state afterwards move the pointer, focus or value, let the window settle
// and read the live surface through shown(). Expected theme colours pass through rgb(), because
// the theme and the surface order their bytes differently.
constexpr std::uint64_t APP_A = 21, APP_B = 22, CUSTOM = 30;

// One call of the application's button closure.
struct PaintCall {
    std::uint64_t arg;
    std::int64_t x, y, w, h;
    std::uint64_t state;
};

// The head must stay the first member, since fn receives a pointer to it and casts that to the
// whole recorder. The recorder also has to keep its address for as long as steps may paint.
struct AppPaint {
    TkAppPaint head{fn};
    std::vector<PaintCall> calls;
    static void fn(std::uint64_t arg, std::int64_t x, std::int64_t y, std::int64_t w,
                   std::int64_t h, std::uint64_t state, TkAppPaint* self) {
        reinterpret_cast<AppPaint*>(self)->calls.push_back({arg, x, y, w, h, state});
    }
    // Searches from the newest call back, so the answer is the state of the latest paint for that
    // arg. An arg that was never painted gives all ones, so an expected 0 also proves that a paint
    // took place.
    std::uint64_t last_state(std::uint64_t arg) const {
        for (auto it = calls.rbegin(); it != calls.rend(); ++it)
            if (it->arg == arg) return it->state;
        return ~0ull;
    }
};

// A custom node's closure running a std::function with the rectangle.
struct CustomPaint {
    // Has to remain first, for the same cast back from the head pointer that fn performs.
    TkCustomPaint head{fn};
    // May stay empty: fn tests it before calling, and the call is counted either way.
    std::function<void(std::int64_t, std::int64_t, std::int64_t, std::int64_t)> body;
    int calls = 0;
    static void fn(std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h,
                   TkCustomPaint* self) {
        auto* c = reinterpret_cast<CustomPaint*>(self);
        ++c->calls;
        if (c->body) c->body(x, y, w, h);
    }
};

// The build and paint closures are members because the toolkit calls them through their heads on
// later steps, after the helper that set them up has returned.
class CustomTest : public ExtraTest {
  protected:
    // One app-drawn node of w x h dp whose paint runs `draw` with its rectangle.
    void start_canvas(std::function<void(std::int64_t, std::int64_t)> draw, std::uint64_t w = 200,
                      std::uint64_t h = 200, std::uint32_t scale = 1) {
        // A test that needs a kernel earlier, for instance to call own(), boots it first; that
        // kernel is then kept and the scale argument has no effect.
        if (kernel_ == nullptr) boot_at(scale);
        // The drawing function is captured by value because this closure is stored in the fixture
        // and outlives the parameter. The node's width and height are dropped, so drawings work
        // from the origin alone.
        paint_.body = [draw](std::int64_t x, std::int64_t y, std::int64_t, std::int64_t) {
            draw(x, y);
        };
        build_.body = [this, w, h] { tk_custom(tk_content_root(), CUSTOM, w, h, &paint_.head); };
        ASSERT_TRUE(start(400, 400, &build_.head));
        tk_step();
        const Box b = widget_box(CUSTOM);
        // The casts truncate, as the toolkit does for the rectangle it gives a closure, so at(0,
        // 0) is the pixel at the x and y that the drawing function received.
        ox_ = static_cast<std::uint32_t>(b.x);
        oy_ = static_cast<std::uint32_t>(b.y);
        // This is a copy taken after the first step; anything painted later shows up through
        // shown() but not through at().
        shot_ = k().surface(handle());
    }
    // What the window showed after the start, relative to the node.
    std::uint32_t at(std::uint32_t x, std::uint32_t y) const {
        // The mask drops the top byte, so expected values are plain 0xRRGGBB.
        return shot_.at(ox_ + x, oy_ + y) & 0xFFFFFFu;
    }
    // Theme words hold red in the lowest byte while surface pixels hold it in the third, so red
    // and blue trade places. For example 0x563412 becomes 0x120000 | 0x3400 | 0x56 = 0x123456.
    std::uint32_t rgb(std::uint32_t palette) const {
        const std::uint32_t w = ui_theme_colour(glimapp_theme(), palette);
        return (w & 0xFF) << 16 | (w & 0xFF00) | ((w >> 16) & 0xFF);
    }

    FnBuild build_;
    CustomPaint paint_;
    std::uint32_t ox_ = 0, oy_ = 0;
    plat::sim::Image shot_;
};

// The two buttons are given different recorders, and their args 7 and 8 tell them apart. All
// paints must land in the second recorder, including those of the first button, while the first
// recorder stays empty to the end.
TEST_F(CustomTest, AppButtonsGetTheirStatesAndTheLastClosurePaintsThemAll) {
    boot_at(1);
    AppPaint first, second;
    build_.body = [&] {
        const std::int64_t row = tk_row(tk_content_root());
        tk_app_button(row, APP_A, "A", 120, 40, 7, &first.head);
        tk_tile_button(row, APP_B, "B", 120, 40, 8, &second.head);
    };
    ASSERT_TRUE(start(400, 200, &build_.head));
    tk_step();
    EXPECT_TRUE(first.calls.empty());
    // An assertion rather than an expectation, because front() on an empty vector is undefined.
    ASSERT_FALSE(second.calls.empty());
    const Box a = widget_box(APP_A);
    // The first recorded call belongs to the button added first, so its arg is 7 and its rectangle
    // is that of APP_A.
    const PaintCall& c = second.calls.front();
    EXPECT_EQ(c.arg, 7u);
    EXPECT_EQ(c.x, static_cast<std::int64_t>(a.x));
    EXPECT_EQ(c.y, static_cast<std::int64_t>(a.y));
    EXPECT_EQ(c.w, 120);
    EXPECT_EQ(c.h, 40);
    EXPECT_EQ(second.last_state(7), 0u);
    EXPECT_EQ(second.last_state(8), 0u);
    // No background at rest; the hover colour while hovered.
    const std::uint32_t bg =
        shown(static_cast<std::uint32_t>(a.x) - 4, static_cast<std::uint32_t>(a.cy()));
    EXPECT_EQ(shown(static_cast<std::uint32_t>(a.cx()), static_cast<std::uint32_t>(a.cy())), bg);
    move(static_cast<std::int64_t>(a.cx()), static_cast<std::int64_t>(a.cy()));
    settle();
    EXPECT_EQ(second.last_state(7), TK_PAINT_HOVER);
    EXPECT_EQ(shown(static_cast<std::uint32_t>(a.cx()), static_cast<std::uint32_t>(a.cy())),
              rgb(UI_PAL_CONTROL_HOVER));
    press(static_cast<std::int64_t>(a.cx()), static_cast<std::int64_t>(a.cy()));
    settle();
    // Only the pressed bit is tested, since the pointer is still over the button and other bits
    // may be set along with it.
    EXPECT_NE(second.last_state(7) & TK_PAINT_PRESSED, 0u);
    EXPECT_EQ(shown(static_cast<std::uint32_t>(a.cx()), static_cast<std::uint32_t>(a.cy())),
              rgb(UI_PAL_CONTROL_PRESSED));
    // Releasing at the spot of the press completes the click. The step is called directly here
    // because its return value, the widget id, is what gets checked.
    release(static_cast<std::int64_t>(a.cx()), static_cast<std::int64_t>(a.cy()));
    EXPECT_EQ(tk_step(), static_cast<std::int64_t>(APP_A));
    settle();
    // Focus alone.
    move(5, 5);
    // The pointer has just been moved off the buttons, so the hover bit is gone and the state can
    // be compared with the focus bit exactly.
    tk_focus_widget(APP_B);
    settle();
    EXPECT_EQ(second.last_state(8), TK_PAINT_FOCUSED);
    EXPECT_EQ(second.last_state(7) & TK_PAINT_FOCUSED, 0u);
    EXPECT_TRUE(first.calls.empty());
}

// Twenty buttons of one kind must still leave six rules: two classes with three states each.
// Adding rules per button would give more, and keeping them across the two rebuilds would double
// them.
TEST_F(CustomTest, ButtonClassRulesAreAddedOncePerBuild) {
    boot_at(1);
    AppPaint paint;
    build_.body = [&] {
        const std::int64_t row = tk_row(tk_content_root());
        for (std::uint64_t i = 0; i < 20; ++i)
            tk_tile_button(row, 100 + i, "", 10, 10, i, &paint.head);
    };
    ASSERT_TRUE(start(400, 200, &build_.head));
    for (int build = 0; build < 2; ++build) {
        tk_request_rebuild();
        tk_step();
        StyleSheet* sheet = tk_style_sheet();
        // Has to hold before the loop below, which reads six rules by index.
        ASSERT_EQ(style_sheet_count(sheet), 6u);
        const std::int32_t classes[] = {TK_CLASS_APP_BUTTON,  TK_CLASS_APP_BUTTON,
                                        TK_CLASS_APP_BUTTON,  TK_CLASS_TILE_BUTTON,
                                        TK_CLASS_TILE_BUTTON, TK_CLASS_TILE_BUTTON};
        const std::int32_t states[] = {255, UI_STATE_HOVER, UI_STATE_PRESSED,
                                       255, UI_STATE_HOVER, UI_STATE_PRESSED};
        for (std::uint64_t i = 0; i < 6; ++i) {
            EXPECT_EQ(style_sheet_rule(sheet, i)->sel.classes[0], classes[i]) << i;
            EXPECT_EQ(style_sheet_rule(sheet, i)->sel.state, states[i]) << i;
        }
    }
    const std::int64_t n = tk_node_of_widget(105);
    // A tile button carries both classes, so the application button's rules match it as well as
    // its own. Widget 105 is the sixth button, an arbitrary pick from the row.
    EXPECT_TRUE(scene_has_class(tk_scene(), static_cast<std::uint64_t>(n), TK_CLASS_APP_BUTTON));
    EXPECT_TRUE(scene_has_class(tk_scene(), static_cast<std::uint64_t>(n), TK_CLASS_TILE_BUTTON));
}

TEST_F(CustomTest, CustomNodesArePaintedWithTheirRectangleTwelvePerBuild) {
    boot_at(2);
    // Sized once and never grown, because the build passes the toolkit the addresses of heads
    // inside this vector, and a reallocation would leave those dangling.
    std::vector<CustomPaint> paints(13);
    std::vector<Box> rects(13);
    build_.body = [&] {
        const std::int64_t row = tk_row(tk_content_root());
        for (std::uint64_t i = 0; i < 13; ++i) tk_custom(row, 40 + i, 10, 12, &paints[i].head);
    };
    // Each closure takes its index by value and the rectangles by reference, so every one writes
    // its own slot after the loop variable is gone.
    for (std::uint64_t i = 0; i < 13; ++i)
        paints[i].body = [&rects, i](std::int64_t x, std::int64_t y, std::int64_t w,
                                     std::int64_t h) {
            rects[i] = {static_cast<double>(x), static_cast<double>(y), static_cast<double>(w),
                        static_cast<double>(h)};
        };
    ASSERT_TRUE(start(600, 200, &build_.head));
    tk_step();
    for (std::uint64_t i = 0; i < 12; ++i) {
        EXPECT_EQ(paints[i].calls, 1) << i;
        const Box b = widget_box(40 + i);
        // The closure receives whole pixels, so a fractional layout position arrives with its
        // fraction cut off.
        EXPECT_EQ(rects[i].x, std::trunc(b.x));
        EXPECT_EQ(rects[i].w, 20);  // 10 dp at scale 2
        EXPECT_EQ(rects[i].h, 24);
    }
    // The thirteenth node, widget 52, exists in the scene but has no closure registered for
    // painting: the limit costs the drawing, not the node.
    EXPECT_EQ(paints[12].calls, 0);
    EXPECT_GE(tk_node_of_widget(52), 0);
    // A node at a negative position is not painted.
    UiNode* u = scene_ui(tk_scene(), static_cast<std::uint64_t>(tk_node_of_widget(40)));
    const double x = u->x;
    u->x = -5;
    tk_paint_custom(0, glimapp_ui(), u);
    // The count is still 1 from the step. Painting the same node again with its old x raises it to
    // 2, which shows that the position alone held the call back.
    EXPECT_EQ(paints[0].calls, 1);
    u->x = x;
    tk_paint_custom(0, glimapp_ui(), u);
    EXPECT_EQ(paints[0].calls, 2);
}

TEST_F(CustomTest, ColourOperationsDrawThemeAndApplicationColours) {
    // The shapes lie in cells of 20 pixels and are sampled at their centres, clear of rounded
    // corners. The last argument of the role calls is a theme index, for instance 2 for the accent
    // and 9 for danger.
    start_canvas([](std::int64_t x, std::int64_t y) {
        const double dx = static_cast<double>(x), dy = static_cast<double>(y);
        tk_fill_rect_role(dx, dy, 20, 20, 2);
        tk_fill_rrect_role(dx + 20, dy, 20, 20, 4, 9);
        tk_fill_rgb(dx + 40, dy, 20, 20, 0, 0x123456);
        tk_fill_rgba(dx + 60, dy, 20, 20, 0, 0xFFFFFF, 0);  // nearly clear, never opaque
        tk_fill_rgba(dx + 80, dy, 20, 20, 0, 0x000000, 255);
        // The white fill goes first so that the outline drawn over it can be told from an
        // untouched interior.
        tk_fill_rgb(dx, dy + 20, 20, 20, 0, 0xFFFFFF);
        tk_stroke_rrect_role(dx, dy + 20, 20, 20, 0, 1);
    });
    EXPECT_EQ(at(10, 10), rgb(UI_PAL_ACCENT));
    EXPECT_EQ(at(30, 10), rgb(UI_PAL_DANGER));
    EXPECT_EQ(at(50, 10), 0x123456u);
    EXPECT_NE(at(70, 10), 0xFFFFFFu);
    EXPECT_EQ(at(90, 10), 0x000000u);
    EXPECT_EQ(at(0, 30), rgb(UI_PAL_BORDER));  // 1-px outline
    EXPECT_EQ(at(10, 30), 0xFFFFFFu);          // inside it
    // The last two entries, 0 and 42, lie outside the range 1 to 9 and get the same colour as
    // index 7, the field colour.
    const std::pair<std::uint64_t, std::uint32_t> indexes[] = {
        {1, UI_PAL_BORDER},         {2, UI_PAL_ACCENT}, {3, UI_PAL_SUCCESS}, {4, UI_PAL_TEXT},
        {5, UI_PAL_TEXT_SECONDARY}, {6, UI_PAL_PANEL},  {7, UI_PAL_FIELD},   {8, UI_PAL_WARNING},
        {9, UI_PAL_DANGER},         {0, UI_PAL_FIELD},  {42, UI_PAL_FIELD}};
    for (auto [index, palette] : indexes)
        EXPECT_EQ(tk_theme_colour(index), 0xFF000000u | ui_theme_colour(glimapp_theme(), palette))
            << index;
    EXPECT_EQ(tk_text_baseline(0, 28, 13), 18u);
    EXPECT_EQ(tk_text_baseline(100, 52, 15), 100u + 31);
}

TEST_F(CustomTest, IconWordsDrawAsBitmapsColoursAndNothing) {
    // The arguments are width, height, then red, green and blue. The second pair are the rejected
    // sizes: a width of zero, and a width of 65.
    const Symbol small(16, 16, 0x20, 0xC0, 0x40), big(40, 40, 0xC0, 0x20, 0x40);
    const Symbol empty(0, 8, 1, 2, 3), huge(65, 2, 1, 2, 3);
    // The same bytes, but not in the program's memory: only a colour value.
    const Symbol stray(16, 16, 0x20, 0xC0, 0x40);
    boot_at(1);
    // Needs the booted kernel, which is why the boot stands above and start_canvas later leaves it
    // in place.
    const std::uint64_t w_small = own(small), w_big = own(big), w_empty = own(empty),
                        w_huge = own(huge);
    EXPECT_EQ(tk_icon_kind(w_small), TK_ICON_BITMAP);
    EXPECT_EQ(tk_icon_kind(w_empty), TK_ICON_BAD_BITMAP);
    EXPECT_EQ(tk_icon_kind(w_huge), TK_ICON_BAD_BITMAP);
    EXPECT_EQ(tk_icon_kind(stray.word()), TK_ICON_COLOUR);
    EXPECT_EQ(tk_icon_kind(0), TK_ICON_NONE);
    EXPECT_EQ(tk_icon_kind(TK_ICON_GLYPH | 0xF015), TK_ICON_KIND_GLYPH);
    // Black is a colour when marked as one; the mark leaves other colours as they are.
    EXPECT_EQ(tk_icon_kind(TK_ICON_COLOUR_MARK), TK_ICON_COLOUR);
    EXPECT_EQ(tk_icon_kind(TK_ICON_COLOUR_MARK | 0x3366CC), TK_ICON_COLOUR);
    const std::uint64_t stray_word = stray.word();
    start_canvas([&](std::int64_t x, std::int64_t y) {
        const double dx = static_cast<double>(x), dy = static_cast<double>(y);
        // Small bitmaps grow by a whole factor: 40 / 16 gives 2, so the picture is 32 pixels wide
        // and (40 - 32) / 2 = 4 pixels remain on each side.
        tk_draw_icon(w_small, dx, dy, 40, nullptr);       // factor 2, offset 4
        tk_draw_icon(w_big, dx + 50, dy, 40, nullptr);    // scaled to the box
        tk_draw_icon(0x3366CC, dx + 100, dy, 40, "");     // a colour box
        tk_draw_icon(w_empty, dx, dy + 50, 40, nullptr);  // nothing
        tk_draw_icon(w_huge, dx + 50, dy + 50, 40, nullptr);
        tk_draw_icon(0, dx + 100, dy + 50, 40, nullptr);
        tk_draw_icon(0x3366CC, dx + 150, dy + 50, 0, nullptr);
        tk_draw_icon(stray_word, dx + 150, dy, 40, nullptr);
        tk_draw_icon(TK_ICON_COLOUR_MARK, dx, dy + 100, 40, nullptr);
        tk_draw_icon(TK_ICON_COLOUR_MARK | 0x3366CC, dx + 50, dy + 100, 40, nullptr);
    });
    // No drawing reaches this corner: the lowest boxes end at y 140 and the rightmost at x 190.
    const std::uint32_t bg = at(199, 199);
    // 16 x 16 at factor 2 covers 4..35 of the 40-px box.
    EXPECT_EQ(at(4, 4), 0x20C040u);
    EXPECT_EQ(at(35, 35), 0x20C040u);
    EXPECT_EQ(at(3, 20), bg);
    EXPECT_EQ(at(36, 20), bg);
    EXPECT_EQ(at(20, 3), bg);
    EXPECT_EQ(at(50, 0), 0xC02040u);
    EXPECT_EQ(at(89, 39), 0xC02040u);
    EXPECT_EQ(at(90, 20), bg);
    EXPECT_EQ(at(120, 20), 0x3366CCu);
    // The centres of the four boxes in the second row: zero width, too wide, the word 0 and a box
    // size of 0. None of them may leave a pixel.
    for (std::uint32_t x : {20u, 70u, 120u, 170u}) EXPECT_EQ(at(x, 70), bg) << x;
    // The stray bytes were never read: the box shows the low 24 bits of the address.
    const std::uint32_t v = static_cast<std::uint32_t>(stray_word & 0xFFFFFF);
    EXPECT_EQ(at(170, 20), v);
    EXPECT_NE(at(170, 20), 0x20C040u);
    EXPECT_EQ(at(20, 120), 0x000000u);
    // On a black background the check of the marked black icon would pass even if nothing had been
    // drawn.
    EXPECT_NE(bg, 0x000000u);
    EXPECT_EQ(at(70, 120), 0x3366CCu);
}

// A colour icon's letter is the title's whole first character, also when it takes more
// than one byte (right-to-left scripts): each icon, in a box and as a table row's icon,
// shows the same pixels as its swatch with that character drawn directly on it.
TEST_F(CustomTest, ColourIconsShowTheTitlesWholeFirstCharacter) {
    if (!fonts()) GTEST_SKIP() << "no DejaVu fonts on this machine";
    struct Title {
        const char* title;
        const char* first;
    };
    const Title titles[] = {{"\xD8\xB9\xD8\xB1\xD8\xA8\xD9\x8A", "\xD8\xB9"},          // Arabic
                            {"\xD7\xA2\xD7\x91\xD7\xA8\xD7\x99\xD7\xAA", "\xD7\xA2"},  // Hebrew
                            {"Mail", "M"}};
    constexpr std::uint64_t SWATCH = 0x3366CC;
    constexpr double SIZE = 40, ROW_H = 28;
    start_canvas(
        [&](std::int64_t x, std::int64_t y) {
            const double dx = static_cast<double>(x), dy = static_cast<double>(y);
            for (int i = 0; i < 3; ++i) {
                // Each title has a row 60 pixels high. Columns 0 and 180 hold the toolkit's icon
                // with its letter; columns 90 and 270 hold the reference, a bare swatch with the
                // letter drawn by hand.
                const double ry = dy + 60.0 * i;
                tk_draw_icon(SWATCH, dx, ry, SIZE, titles[i].title);
                tk_draw_icon(SWATCH, dx + 90, ry, SIZE, nullptr);
                // At scale 1 the letter starts 4 pixels left of the box's centre, at 90 + 20 - 4 =
                // 106, and (40 - 24) / 2 = 8 pixels down.
                tk_draw_role_text(dx + 90 + SIZE / 2 - tk_scaled_f(4),
                                  ry + (SIZE - tk_scaled_f(24)) / 2, SIZE, titles[i].first,
                                  UI_PAL_TEXT_ON_ACCENT);
                // A 28-px row: a 22-px box 3 px down, the letter 16 px wide at (x + 7, top - 1).
                tk_draw_table_icon(SWATCH, dx + 180, ry, ROW_H, titles[i].title, false);
                tk_draw_table_icon(SWATCH, dx + 270, ry, ROW_H, nullptr, false);
                tk_draw_role_text(dx + 270 + tk_scaled_f(8) - 1, ry + 3 - 1, tk_scaled_f(16),
                                  titles[i].first, UI_PAL_TEXT_ON_ACCENT);
            }
        },
        360, 180);
    for (int i = 0; i < 3; ++i) {
        const std::uint32_t ry = 60u * static_cast<std::uint32_t>(i);
        for (const std::uint32_t x0 : {0u, 180u}) {
            // Each icon is compared with its reference 90 pixels to the right. The compared area
            // is 85 wide, so it ends before the reference begins. The ink count is needed too,
            // because two swatches without a letter would also be equal.
            int ink = 0, differ = 0;
            for (std::uint32_t y = ry; y < ry + 50; ++y)
                for (std::uint32_t x = x0; x < x0 + 85; ++x) {
                    if (at(x, y) != at(x + 90, y)) ++differ;
                    // Inside the swatch, clear of its rounded corners.
                    const bool inner =
                        x0 == 0 ? x >= 4 && x < 36 && y >= ry + 4 && y < ry + 36
                                : x >= x0 + 4 && x < x0 + 18 && y >= ry + 7 && y < ry + 21;
                    if (inner && at(x, y) != SWATCH) ++ink;
                }
            EXPECT_EQ(differ, 0) << titles[i].first << " at " << x0;
            EXPECT_GT(ink, 10) << titles[i].first << " at " << x0;  // a letter on the swatch
        }
    }
}

TEST_F(CustomTest, BitmapIconsRedrawnAfterTheirPixelsChange) {
    // One record at one address, drawn at one size, repainted in another colour in
    // between: each draw shows the pixels the record holds at that moment.
    Symbol icon(40, 40, 0xC0, 0x20, 0x40);
    boot_at(1);
    const std::uint64_t word = own(icon);
    auto paint = [&](std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        // Colour data begins at byte 12 with four bytes per pixel; the fourth byte is left as it
        // was. The record is changed in place, so its address and size stay the same between
        // draws.
        for (std::size_t i = 12; i + 3 < icon.bytes.size(); i += 4) {
            icon.bytes[i] = r;
            icon.bytes[i + 1] = g;
            icon.bytes[i + 2] = b;
        }
    };
    start_canvas([&](std::int64_t x, std::int64_t y) {
        const double dx = static_cast<double>(x), dy = static_cast<double>(y);
        // Size 40 matches the record's own size and 24 makes the toolkit scale it down, so both
        // ways of drawing have to notice the changed pixels. Returning to the first colour for the
        // third draw also exposes a result reused from the second.
        for (int size : {40, 24}) {
            paint(0xC0, 0x20, 0x40);
            tk_draw_icon(word, dx, dy + (size == 40 ? 0 : 100), size, nullptr);
            paint(0x10, 0x90, 0xE0);
            tk_draw_icon(word, dx + 50, dy + (size == 40 ? 0 : 100), size, nullptr);
            paint(0xC0, 0x20, 0x40);
            tk_draw_icon(word, dx + 100, dy + (size == 40 ? 0 : 100), size, nullptr);
        }
    });
    // Row 20 crosses the 40-pixel icons and row 110 the 24-pixel ones, which start at 100; x
    // offset 10 is inside both sizes.
    for (std::uint32_t y : {20u, 110u}) {
        EXPECT_EQ(at(10, y), 0xC02040u) << y;
        EXPECT_EQ(at(60, y), 0x1090E0u) << y;
        EXPECT_EQ(at(110, y), 0xC02040u) << y;
    }
}

// A glyph icon word with its own colour: bytes 4, 5 and 6 are its red, green and blue.
std::uint64_t own_colour_glyph(std::uint32_t code_point, std::uint64_t r, std::uint64_t g,
                               std::uint64_t b) {
    // Each component must fit in 8 bits or it would spill into the next. With 0x11, 0x22 and 0x33
    // the shifts put 0x332211 into the upper half of the word, red lowest, while the code point
    // stays in the lower half.
    return TK_ICON_GLYPH | TK_ICON_OWN_COLOUR | r << 32 | g << 40 | b << 48 | code_point;
}

TEST_F(CustomTest, GlyphIconsUseTheIconFontAndTheirOwnColour) {
    // Byte 4 is the red, whatever the bytes above it hold.
    EXPECT_EQ(tk_icon_colour(own_colour_glyph(0xF0C8, 0x11, 0x22, 0x33)),
              tk_rgb_word(0x112233, 0xFF));
    EXPECT_EQ(tk_icon_colour(own_colour_glyph(0xF0C8, 0xD0, 0x20, 0x30)),
              tk_rgb_word(0xD02030, 0xFF));
    const char* font = "/usr/share/fonts/truetype/font-awesome/fontawesome-webfont.ttf";
    // The two colour checks above need no font, so they run even where the rest is skipped.
    if (!std::filesystem::exists(font) || !fonts()) GTEST_SKIP() << "no fonts on this machine";
    // The font must be in the simulated root before start_canvas, whose step does the drawing.
    std::filesystem::create_directories(root_ + "/lib");
    std::filesystem::copy_file(font, root_ + "/lib/icons.ttf");
    start_canvas([&](std::int64_t x, std::int64_t y) {
        const double dx = static_cast<double>(x), dy = static_cast<double>(y);
        // Filled square glyphs in their own colours.
        tk_draw_icon(own_colour_glyph(0xF0C8, 0x11, 0x22, 0x33), dx, dy, 40, nullptr);
        tk_draw_icon(own_colour_glyph(0xF0C8, 0xD0, 0x20, 0x30), dx, dy + 100, 40, nullptr);
        tk_draw_icon(TK_ICON_GLYPH | 0x41, dx + 50, dy, 40, nullptr);  // not a three-byte code
        tk_draw_icon_glyph(0xF0C8, dx + 100, dy, 40, 0xFF000000u | 0x102030);
    });
    int first = 0, second = 0, other = 0;
    const std::uint32_t bg = at(199, 199);
    // The scanned square is 48 pixels, a little more than the 40-pixel icon, so ink that overhangs
    // the box is counted too. Only pixels of exactly the icon's colour count, so blended edge
    // pixels do not.
    for (std::uint32_t y = 0; y < 48; ++y)
        for (std::uint32_t x = 0; x < 48; ++x) {
            if (at(x, y) == 0x112233u) ++first;
            if (at(x, 100 + y) == 0xD02030u) ++second;
            if (at(50 + x, y) != bg) ++other;
        }
    EXPECT_GT(first, 200);
    EXPECT_GT(second, 200);
    EXPECT_EQ(other, 0);
}

TEST_F(CustomTest, ClippedTextDrawsOnlyTheCharactersStartingInsideTheWidth) {
    if (!fonts()) GTEST_SKIP() << "no DejaVu fonts on this machine";
    std::uint64_t cut = 0;
    start_canvas([&](std::int64_t x, std::int64_t y) {
        const double dx = static_cast<double>(x), dy = static_cast<double>(y);
        // Measured while painting and captured by reference, so it is valid once start_canvas has
        // returned. The third M starts at the width of "MM", which is the last pixel inside a
        // limit one larger.
        cut = tk_text_width("MM", 20) + 1;
        tk_draw_text_role(dx, dy + 30, static_cast<double>(cut), "MMMMMMMM", 20, false, 4);
        tk_draw_text_role(dx, dy + 70, 300, "MMMMMMMM", 20, true, 4);
        tk_draw_text_role(dx, dy + 110, 300, "", 20, false, 4);
    });
    const std::uint32_t bg = at(199, 199);
    // Counts the pixels that differ from the background in half-open ranges. Each band used below
    // runs from 20 pixels above to 4 below the y its text was drawn at.
    auto ink = [&](std::uint32_t x0, std::uint32_t x1, std::uint32_t y0, std::uint32_t y1) {
        int n = 0;
        for (std::uint32_t y = y0; y < y1; ++y)
            for (std::uint32_t x = x0; x < x1; ++x) n += at(x, y) != bg;
        return n;
    };
    // Three characters start inside the width (the third at the width's last pixel),
    // and all ink stops at the width.
    EXPECT_GT(ink(0, static_cast<std::uint32_t>(cut), 10, 34), 0);
    EXPECT_EQ(ink(static_cast<std::uint32_t>(cut), 199, 10, 34), 0);
    const std::uint64_t regular = tk_text_width("MMMMMMMM", 20);
    // The same text in regular weight would end at this width, so ink to the right of it shows
    // that the bold flag took effect.
    EXPECT_GT(ink(static_cast<std::uint32_t>(regular), 199, 50, 74), 0);  // bold is wider
    EXPECT_EQ(ink(0, 199, 90, 114), 0);
}

TEST_F(CustomTest, LabelsWrapAtBlanksIntoThreeLinesOfAtMost79Bytes) {
    boot_at(1);
    ASSERT_TRUE(start(400, 200, &build_.head));
    tk_step();
    char out[TK_WRAP_LINES][TK_WRAP_ROW];
    // The limit is measured instead of written as a number, so the test holds for whatever font is
    // in use. The first line fits it exactly, and the blank at the break belongs to neither line.
    const double word = static_cast<double>(tk_text_width("aaaa bbbb", 13));
    EXPECT_EQ(tk_wrap_label("aaaa bbbb cccc dddd", word, out), 2u);
    EXPECT_STREQ(out[0], "aaaa bbbb");
    EXPECT_STREQ(out[1], "cccc dddd");
    // No blank fits: the line runs to the first blank.
    EXPECT_EQ(tk_wrap_label("aaaaaaaaaaaa bb", 10, out), 2u);
    EXPECT_STREQ(out[0], "aaaaaaaaaaaa");
    EXPECT_STREQ(out[1], "bb");
    // No blank at all: one line of the first 79 bytes.
    const std::string solid(150, 'x');
    // A single word is cut instead of being carried on: the other 71 of its 150 bytes do not
    // appear on a second line.
    EXPECT_EQ(tk_wrap_label(solid.c_str(), 20, out), 1u);
    EXPECT_EQ(std::string(out[0]), std::string(79, 'x'));
    // The third line takes the rest, cut to its row.
    const std::string three = "a b " + std::string(120, 'y');
    // With a width of 1 nothing fits, so the first two lines end at their first blank. The 120
    // letters left for the last line are cut to 79.
    EXPECT_EQ(tk_wrap_label(three.c_str(), 1, out), 3u);
    EXPECT_STREQ(out[0], "a");
    EXPECT_STREQ(out[1], "b");
    EXPECT_EQ(std::string(out[2]), std::string(79, 'y'));
    EXPECT_EQ(tk_wrap_label("", 50, out), 0u);
}

TEST_F(CustomTest, TheSwitchPainterShowsItsValue) {
    boot_at(1);
    // Static, so the callback outlives the build that attaches its address to the node. The lambda
    // captures nothing, which lets it serve as a plain function pointer.
    static ScenePaintCb cb{[](std::uint64_t user, UiContext* ctx, UiNode* node, ScenePaintCb*) {
        tk_paint_switch(user, ctx, node);
    }};
    std::int64_t value = 0;
    build_.body = [&] {
        // No custom closure is given; the switch painter is attached to the node as a scene
        // callback instead.
        const std::int64_t n = tk_custom(tk_content_root(), CUSTOM, 200, 40, nullptr);
        scene_set_paint_cb(tk_scene(), static_cast<std::uint64_t>(n), 0, &cb);
        // The node gets its value only here, so a change of the variable is invisible until the
        // next build.
        node_set_value(scene_ui(tk_scene(), static_cast<std::uint64_t>(n)), value);
    };
    ASSERT_TRUE(start(400, 200, &build_.head));
    tk_step();
    // The track takes the last 40 pixels of the node, so the sample lies 18 pixels into it. For a
    // node 200 wide that is 178 pixels from its left edge.
    const Box b = widget_box(CUSTOM);
    // The track's middle, between the off and on knob positions.
    const auto tx = static_cast<std::uint32_t>(b.x + b.w - 40 + 18);
    const auto ty = static_cast<std::uint32_t>(b.cy());
    EXPECT_EQ(shown(tx, ty), rgb(UI_PAL_PANEL));  // the inner fill of an off track
    value = 1;
    // Without this request the node would keep its old value, as changing the captured variable
    // alone triggers nothing.
    tk_request_rebuild();
    settle();
    EXPECT_EQ(shown(tx, ty), rgb(UI_PAL_ACCENT));
}

}  // namespace
