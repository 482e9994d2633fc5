// Arbitrary words into flex layout, the damage set, px conversion, fluid sizes and
// the frame clock: the sanitizers catch any overflow or out-of-bounds access.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "lib/glim/scene/ease.h"
#include "lib/glim/scene/flex.h"
#include "lib/glim/scene/ui_clock.h"
#include "lib/glim/scene/ui_damage.h"
#include "lib/glim/ui_records/style.h"
#include "lib/glim/ui_records/ui_theme.h"

namespace {

// Hands out the input in pieces of eight bytes. Once it runs short the missing bytes count as
// zero, and after the end the integer and floating-point reads return 0, so callers need no length
// checks.
struct Reader {
    const std::uint8_t* p;
    std::size_t n;
    std::int64_t i64() {
        std::int64_t v = 0;
        const std::size_t k = n < 8 ? n : 8;
        std::memcpy(&v, p, k);
        p += k;
        n -= k;
        return v;
    }
    // Mostly small values, sometimes extreme ones.
    std::int64_t val() {
        const std::int64_t v = i64();
        // One value in four, those with both low bits clear, passes through unchanged and can be
        // huge. The others fall between -399 and 399: 41 gives 41 >> 2 = 10.
        return (v & 3) == 0 ? v : (v >> 2) % 400;
    }
    double f64() {
        double d = 0;
        const std::size_t k = n < 8 ? n : 8;
        std::memcpy(&d, p, k);
        p += k;
        n -= k;
        return d;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Reader r{data, size};
    FlexBox box;
    flex_box_init(&box, static_cast<std::int32_t>(r.val() & 3));
    box.justify = static_cast<std::int32_t>(r.val());
    // The remainder keeps its sign, so values from -6 to 6 reach the layout, including ones
    // outside the enum.
    box.align_items = static_cast<std::int32_t>(r.val() % 7);
    box.align_content = static_cast<std::int32_t>(r.val() % 8);
    box.wrap = static_cast<std::int32_t>(r.val() % 3);
    flex_box_set_gap(&box, r.val(), r.val());
    flex_box_set_padding(&box, r.val(), r.val(), r.val(), r.val());
    const UiRect rect = {r.val(), r.val(), r.val(), r.val()};
    // The cast comes before the remainder, so a negative value cannot give a negative count.
    // Counts up to 69 go past the layout's limit of 64 items.
    const std::uint64_t n = static_cast<std::uint64_t>(r.val()) % 70;
    FlexItem items[70];
    for (std::uint64_t i = 0; i < n; ++i) {
        items[i] = flex_item_init(r.val(), r.val());
        flex_item_set_grow(&items[i], r.val(), r.val(), items[i].basis);
        flex_item_set_limits(&items[i], r.val(), r.val());
        items[i].align_self = static_cast<std::int32_t>(r.val() % 7);
        items[i].baseline = r.val();
    }
    UiRect out[70];
    std::int64_t sizes[64], frozen[64];
    flex_layout(&box, &rect, items, n, out, sizes, frozen);
    flex_content_main(&box, items, n < 64 ? n : 64);
    flex_content_cross(&box, items, n < 64 ? n : 64);
    flex_content_cross_wrapped(&box, items, n, r.val());
    flex_ceil(r.f64());

    UiDamageSet d;
    ui_damage_init(&d);
    // The doubles are raw bit patterns, so NaN and infinities occur too.
    for (int i = 0; i < 8; ++i) ui_damage_add(&d, r.f64(), r.f64(), r.f64(), r.f64());

    UiTheme t;
    ui_theme_init(&t, 0);
    ui_theme_set_scale(&t, r.i64());
    ui_theme_px(&t, r.i64());
    style_fluid_clamp(r.i64(), r.i64(), r.i64(), r.i64(), r.i64());

    UiFrameClock c;
    ui_clock_init(&c, r.i64());
    ui_clock_schedule(&c, r.i64());
    // The second call runs on the same clock, after whatever the first one left in it.
    ui_clock_schedule(&c, r.i64());

    Easing e = ease_bezier(static_cast<std::int32_t>(r.val()), r.f64(), r.f64(), r.f64(), r.f64());
    // Overwrites the remaining parameters, so that whichever curve the kind selects is evaluated
    // with values from the input.
    e.steps = r.i64();
    e.mass = r.f64();
    e.stiffness = r.f64();
    e.damping = r.f64();
    ease_eval(&e, r.f64());
    ease_lerp_argb(static_cast<std::uint32_t>(r.i64()), static_cast<std::uint32_t>(r.i64()),
                   r.f64());
    return 0;
}
