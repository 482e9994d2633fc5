/*
 * Keeps the registered glyph and kerning closures by pointer, so they must outlive their use.
 */
#include "lib/wlib/gcache/gcache.h"

namespace {
RasterHooks g_hooks{nullptr, nullptr, 0};
}

const RasterHooks* gcache_hooks() { return &g_hooks; }

void gcache_set_raster(const GlyphClosure* glyph, const KernClosure* kern) {
    g_hooks.glyph = glyph;
    g_hooks.kern = kern;
    g_hooks.registered = 1;
}
