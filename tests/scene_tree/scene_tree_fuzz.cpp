// Arbitrary scene building, styling, layout, painting, hit testing, input and event
// dispatch: nothing may crash or break the tree's invariants (children have larger ids
// than their parents, child counts match the sibling chains).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "lib/glim/scene/input_ctl.h"
#include "lib/glim/scene/scene.h"
#include "lib/glim/scene/scene_services.h"
#include "lib/glim/scene/scroll.h"
#include "lib/glim/scene/ui_event.h"
#include "lib/glim/ui_records/ui_theme.h"

namespace {

// Hands out the fuzz input one byte at a time. Reads past the end yield 0, so an operation that
// runs out of input halfway still finishes with defined arguments.
struct Reader {
    const std::uint8_t* p;
    std::size_t n;
    std::uint8_t u8() {
        if (n == 0) return 0;
        --n;
        return *p++;
    }
    std::uint16_t u16() { return static_cast<std::uint16_t>(u8() | (u8() << 8)); }
    // Reads a signed 16-bit value in quarter steps, from -8192 to 8191.75, so 0xFFFF becomes
    // -0.25. NaN and infinity cannot come out of it.
    double f() { return static_cast<double>(static_cast<std::int16_t>(u16())) / 4.0; }
};

void measure(UiContext*, UiNode* n, double* w, double* h) {
    *w = 7.0 * static_cast<double>(n->text_len);
    *h = n->text_len ? 14 : 0;
}

std::uint64_t wrapped(UiContext*, UiNode* n, std::uint64_t max_lines, double* h, double width) {
    std::uint64_t lines = 1;
    if (width >= 1) lines = 1 + static_cast<std::uint64_t>(7.0 * n->text_len / width);
    if (lines > max_lines) lines = max_lines;
    // Comes after the cap because a max_lines of 0 would otherwise return no lines at all.
    if (lines < 1) lines = 1;
    *h = 14.0 * static_cast<double>(lines);
    return lines;
}

// Returns the low three bits of the user value, so the registration picks the reply: 13 answers 5.
std::uint32_t listener(std::uint64_t user, UiEvent*) {
    return static_cast<std::uint32_t>(user & 7);
}

// Does nothing when painted. It lives at namespace scope because nodes of the static scene keep
// its address.
ScenePaintCb paint_cb = {[](std::uint64_t, UiContext*, UiNode*, ScenePaintCb*) {}};

// Aborts on a broken link so that the fuzzer records the input. Parentless nodes are allowed.
void check(const Scene* s) {
    for (std::uint64_t id = 0; id < s->count; ++id) {
        const SceneNode* n = &s->store[id];
        if (n->parent != SCENE_NONE && n->parent >= id) std::abort();
        std::uint64_t k = 0;
        for (std::uint64_t c = n->first_child; c != SCENE_NONE; c = s->store[c].next_sibling) {
            // The bounds tests must precede the parent test: they short-circuit, so neither this
            // line nor the loop's step reads outside the counted nodes.
            if (c <= id || c >= s->count || s->store[c].parent != id) std::abort();
            ++k;
        }
        if (k != n->child_count) std::abort();
    }
}

const char text[] = "The quick brown fox jumps over the lazy dog";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Scene scene{};
    static UiTheme theme;
    static UiContext ctx;
    static StyleSheet sheet;
    static SceneInput ctl;
    static UiListenerTable table;
    static ScrollView views[4];
    static SceneServices svc;
    // Starts from the default services and replaces only the two text measures, which makes text
    // sizes depend on nothing but length and width.
    svc = *scene_services_default();
    svc.measure_node = measure;
    svc.measure_wrapped = wrapped;
    scene_services_set(&svc);
    ui_theme_init(&theme, 0);
    ui_ctx_init(&ctx, &theme, nullptr);
    style_sheet_init(&sheet);
    scene_reset(&scene);
    input_ctl_init(&ctl, &scene, &ctx);
    ui_event_table_init(&table);
    // The views are static, so each input first wipes the offsets and drag state the previous one
    // left.
    for (ScrollView& v : views) {
        v = ScrollView{};
        v.thickness = 8;
        scroll_set_content(&v, 300, 900);
    }
    Reader r{data, size};
    // Gives a scale from 500 to 500 + 255 * 14 = 4070, never zero.
    theme.scale = 500 + r.u8() * 14;
    // Set for each input because scene_reset keeps the culling flag.
    scene.culling = r.u8() & 1;
    for (int step = 0; step < 400 && r.n > 0; ++step) {
        const std::uint8_t op = r.u8();
        const std::uint64_t count = scene_count(&scene);
        // Reaches two ids past the end on purpose: with 3 nodes it yields 0 to 4, and 3 and 4 are
        // invalid. In an empty scene every pick is invalid.
        const std::uint64_t pick = count ? r.u16() % (count + 2) : r.u8();
        switch (op % 12) {
            case 0:
            case 1: {
                std::uint64_t parent = count ? r.u16() % (count + 3) : SCENE_NONE;
                // With 3 nodes the draw is 0 to 5: 0 to 2 are real parents, 3 is the id about to
                // be made, and 4 and 5 become parentless adds.
                if (parent >= count + 1) parent = SCENE_NONE;
                const std::int32_t kind = 1 + r.u8() % 6;
                const auto id = scene_add(&scene, parent, kind);
                // A full store returns SCENE_NONE, which must not index the store below.
                if (id == SCENE_NONE) break;
                if (kind == static_cast<std::int32_t>(SCENE_SCROLL))
                    scene.store[id].scroll = &views[r.u8() % 4];
                scene_set_ui_kind(&scene, id, r.u8() % 23);
                scene_set_id(&scene, id, r.u8() % 8);
                // The modulus includes the terminator, so lengths run from 0 to 43, the whole
                // sentence.
                scene_set_text(&scene, id, text, r.u8() % sizeof text);
                break;
            }
            case 2:
                // Flex goes first because scene_set_flex clears the gap and padding set before it.
                scene_set_flex(&scene, pick, r.u8() % 4, r.u8() % 6, r.u8() % 6);
                scene_set_gap(&scene, pick, r.u8() % 20, r.u8() % 20);
                scene_set_padding(&scene, pick, r.u8() % 30, r.u8() % 30, r.u8() % 30, r.u8() % 30);
                // The setters ignore invalid ids by themselves; a direct write to the store needs
                // this test.
                if (scene_valid(&scene, pick)) scene.store[pick].flex.wrap = r.u8() % 3;
                break;
            case 3:
                scene_set_pref_size(&scene, pick, r.f(), r.f());
                scene_set_grow(&scene, pick, r.u8(), r.u16());
                scene_set_basis(&scene, pick, static_cast<std::int16_t>(r.u16()));
                break;
            case 4:
                if (scene_valid(&scene, pick)) {
                    SceneNode* n = &scene.store[pick];
                    n->hidden = r.u8() % 5 == 0;
                    n->opacity = r.u8();
                    n->translate_x = r.f() / 8;
                    n->translate_y = r.f() / 8;
                    n->merge_radius = r.u8() % 4;
                    n->wrap_lines = r.u8() % 4;
                    // Minimum and maximum are drawn independently, so a minimum above its maximum
                    // also reaches layout.
                    n->min_main = r.u8() % 3 ? 0 : r.u8();
                    n->max_main = r.u8() % 3 ? 0 : r.u8();
                    n->ink_margin = r.f();
                    if (r.u8() & 1) scene_set_paint_cb(&scene, pick, r.u8(), &paint_cb);
                    node_set_flags(&n->ui, r.u8() & 0x1F);
                    n->computed.xform_mask = r.u8() & 0xF;
                }
                break;
            case 5: {
                const double w = r.u16() % 2000, h = r.u16() % 2000;
                scene_frame(&scene, &ctx, &sheet, r.f(), r.f(), w, h);
                // An advance of 0 lets successive frames share one stamp.
                ctl.frame_stamp += r.u8() % 3;
                input_ctl_end_frame(&ctl);
                break;
            }
            case 6: {
                const double x = r.f(), y = r.f();
                scene_hit(&scene, x, y);
                scene_scroll_at(&scene, x, y);
                double a, b, c, d;
                scene_painted_bounds(&scene, pick, &a, &b, &c, &d);
                break;
            }
            case 7:
                input_ctl_move(&ctl, r.f(), r.f());
                break;
            case 8:
                if (r.u8() & 1)
                    input_ctl_down(&ctl, r.u8() % 8, r.f(), r.f());
                else
                    input_ctl_up(&ctl, r.u8() % 3, r.f(), r.f());
                break;
            case 9:
                input_ctl_nav(&ctl, r.u8() % 15, r.u8() & 1);
                input_ctl_char(&ctl, r.u8() % 2 ? 32 : 'a', r.u8() & 4);
                break;
            case 10: {
                if (r.u8() & 1) ctl.listeners = &table;
                ui_event_listen(&table, r.u8() % 8, r.u8(), r.u8() & 1, listener, r.u8());
                ui_event_pointer(&table, &scene, pick, r.u8() % 6, 0, 0, r.f(), r.f());
                break;
            }
            case 11:
                if (r.u8() % 4 == 0) scene_reset(&scene);
                // Runs whether or not the scene was just emptied, so the controller also meets ids
                // whose nodes are gone.
                input_ctl_sync(&ctl);
                input_ctl_rehover(&ctl);
                break;
        }
        // Checking after every step ties a broken invariant to the operation that caused it.
        check(&scene);
    }
    scene_services_set(nullptr);
    return 0;
}
