/*
 * Loads font files into a static table of slots, maps text roles onto those slots and hands out
 * faces built on demand. font_face runs font_system_init itself, and the outcome kept in state
 * makes the start-up a one-time step whether it succeeds or fails. A face takes its own copy of
 * the slot's FontFile on first request, so the role must be settled before that copy is made. The
 * symbols and emoji fonts are read only when a fallback lookup gets as far as font_load_fallbacks,
 * and a failed attempt is not repeated.
 */
#include "lib/glim/text/font_files.h"

#include <cstring>

#include "platform/fs.h"
#include "platform/memory.h"

namespace {

const char* const FONT_PATHS[FONT_SLOTS] = {
    "/lib/sans.ttf",  "/lib/mono.ttf",   "/lib/icons.ttf",   "/lib/bold.ttf",
    "/lib/serif.ttf", "/lib/serifb.ttf", "/lib/symbols.ttf", "/lib/emoji.ttf",
};

// The byte array fixes a minimum size for the record; font_system_init refuses to start if
// FontFile has outgrown it.
union FileSlot {
    FontFile file;
    unsigned char bytes[FONT_FILE_SLOT_BYTES];
};
union FaceSlot {
    FontFace face;
    unsigned char bytes[FONT_FACE_SLOT_BYTES];
};
union RasterSlot {
    Raster raster;
    unsigned char bytes[FONT_RASTER_RECORD_BYTES];
};

struct FontSystem {
    FileSlot files[FONT_SLOTS];
    std::uint64_t loaded[FONT_SLOTS];
    std::uint64_t loaded_count;
    // Slot index for each role, -1 when the role has no font.
    std::int64_t roles[FONT_ROLES];
    std::uint64_t serif_tried;
    FaceSlot faces[FONT_ROLES];
    std::uint64_t built[FONT_ROLES];
    std::uint64_t state;  // 0 not started, 2 started or failed, 1 ready
    RasterSlot raster;
    double* cells;
    std::uint32_t* scratch;
    std::uint64_t fallbacks_tried;
};

FontSystem g_fonts;

void put_line(const char* s) {
    plat::sys_write(plat::FD_STDOUT, s, std::strlen(s));
}

// "prefix" followed by a decimal number and the rest.
void put_line_num(const char* prefix, std::uint64_t v, const char* rest) {
    char buf[96];
    std::size_t n = std::strlen(prefix);
    std::memcpy(buf, prefix, n);
    char digits[24];
    std::size_t k = 0;
    // Digits come out lowest first and are copied back in reverse; do-while makes 0 print as one
    // digit.
    do {
        digits[k++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v != 0);
    while (k > 0) buf[n++] = digits[--k];
    const std::size_t r = std::strlen(rest);
    std::memcpy(buf + n, rest, r);
    plat::sys_write(plat::FD_STDOUT, buf, n + r);
}

// Replaces the provisional regular font of roles 4 and 5. Serif bold falls back to serif, but
// serif has no alternative, so without its file role 4 becomes -1 and font_face returns null for
// it.
void load_serif() {
    if (g_fonts.serif_tried != 0) return;
    g_fonts.serif_tried = 1;
    font_load_slot(4, FONT_PATHS[4]);
    font_load_slot(5, FONT_PATHS[5]);
    g_fonts.roles[4] = font_pick_slot(4, -1);
    g_fonts.roles[5] = font_pick_slot(5, g_fonts.roles[4]);
}

}  // namespace

const FontFallback FONT_FALLBACK_GLYPH = {font_fallback_glyph};

void font_system_reset() {
    std::memset(static_cast<void*>(&g_fonts), 0, sizeof g_fonts);
}

void* font_map_pages(std::uint64_t bytes) {
    const plat::kres r = plat::sys_mmap_anon(bytes);
    const std::uint64_t v = static_cast<std::uint64_t>(r);
    // The kernel reports errors as small negative numbers, which as unsigned values lie at the
    // very top of the range: -12 becomes 0xFFFFFFFFFFFFFFF4.
    if (v == 0 || v > 0xFFFFFFFFFFFF0000ull) return nullptr;
    return reinterpret_cast<void*>(v);
}

FontFile* font_slot(std::uint64_t slot) {
    return slot < FONT_SLOTS ? &g_fonts.files[slot].file : nullptr;
}

bool font_slot_loaded(std::uint64_t slot) {
    return slot < FONT_SLOTS && g_fonts.loaded[slot] != 0;
}

bool font_load_slot(std::uint64_t slot, const char* path) {
    if (slot >= FONT_SLOTS) return false;
    // Cleared first, so a load that fails at any later step leaves the slot marked empty.
    g_fonts.loaded[slot] = 0;
    plat::KStat st;
    std::memset(&st, 0, sizeof st);
    if (plat::is_err(plat::sys_stat(path, &st))) return false;
    const std::int64_t size = st.size();
    if (size <= 0 || static_cast<std::uint64_t>(size) > FONT_MAX_FILE) return false;
    const std::uint64_t n = static_cast<std::uint64_t>(size);
    std::uint8_t* buf = static_cast<std::uint8_t*>(font_map_pages(n));
    if (buf == nullptr) return false;
    const plat::kres fd = plat::sys_open(path, plat::O_RDONLY_);
    if (plat::is_err(fd) || fd < 0) return false;
    std::uint64_t got = 0;
    // A read may return fewer bytes than asked for, so the loop goes on until the size from stat
    // is reached; end of file or an error before that fails the load.
    while (got < n) {
        const plat::kres r = plat::sys_read(fd, buf + got, n - got);
        if (r <= 0) break;
        got += static_cast<std::uint64_t>(r);
    }
    plat::sys_close(fd);
    if (got < n) return false;
    FontFile* f = font_file_init(&g_fonts.files[slot].file);
    if (!font_open(f, buf, n)) return false;
    g_fonts.loaded[slot] = 1;
    ++g_fonts.loaded_count;
    return true;
}

std::int64_t font_pick_slot(std::int64_t slot, std::int64_t alternative) {
    if (slot >= 0 && font_slot_loaded(static_cast<std::uint64_t>(slot))) return slot;
    if (alternative >= 0 && font_slot_loaded(static_cast<std::uint64_t>(alternative))) {
        return alternative;
    }
    return -1;
}

bool font_system_init() {
    if (g_fonts.state == 1) return true;
    if (g_fonts.state == 2) return false;
    // Set before any work, so every failing return below leaves the state at 2 and later calls
    // answer false without trying again.
    g_fonts.state = 2;
    if (sizeof(FontFile) > FONT_FILE_SLOT_BYTES || sizeof(Raster) > FONT_RASTER_RECORD_BYTES) {
        put_line("glimglyph: kernel fallback, font struct grew\n");
        return false;
    }
    for (std::uint64_t s = 0; s < 4; ++s) font_load_slot(s, FONT_PATHS[s]);
    // Regular and monospace stand in for each other. With only the mono file present, roles 0, 1
    // and 3 all give slot 1 and icons gives -1.
    g_fonts.roles[0] = font_pick_slot(0, 1);
    g_fonts.roles[1] = font_pick_slot(1, 0);
    g_fonts.roles[2] = font_pick_slot(2, -1);
    g_fonts.roles[3] = font_pick_slot(3, g_fonts.roles[0]);
    // Serif roles use the regular font until the serif files are first asked for.
    g_fonts.roles[4] = g_fonts.roles[0];
    g_fonts.roles[5] = g_fonts.roles[0];
    // Regular is the one role that must have a font; a loaded bold or icon font alone does not
    // keep the system running.
    if (g_fonts.roles[0] < 0) {
        put_line("glimglyph: kernel fallback\n");
        return false;
    }
    g_fonts.cells = static_cast<double*>(font_map_pages(FONT_RASTER_BYTES));
    g_fonts.scratch = static_cast<std::uint32_t*>(font_map_pages(FONT_SCRATCH_BYTES));
    if (g_fonts.cells == nullptr || g_fonts.scratch == nullptr) return false;
    raster_init(&g_fonts.raster.raster);
    raster_attach(&g_fonts.raster.raster, g_fonts.cells, FONT_RASTER_BYTES);
    g_fonts.state = 1;
    put_line_num("glimglyph: glim fonts=", g_fonts.loaded_count, "\n");
    return true;
}

std::int64_t font_role_slot(std::uint64_t role) {
    return role < FONT_ROLES ? g_fonts.roles[role] : -1;
}

FontFace* font_face(std::uint64_t role) {
    if (role >= FONT_ROLES || !font_system_init()) return nullptr;
    // Must come before the role is read, or the face would be built from the regular font and kept
    // that way.
    if (role == 4 || role == 5) load_serif();
    const std::int64_t slot = g_fonts.roles[role];
    if (slot < 0) return nullptr;
    FontFace* face = &g_fonts.faces[role].face;
    if (g_fonts.built[role] == 0) {
        if (sizeof(FontFace) > FONT_FACE_SLOT_BYTES) return nullptr;
        font_face_init(face);
        // The fallback is set on this copy, so the slot's own record stays without one and roles
        // sharing a slot do not affect each other.
        std::memcpy(static_cast<void*>(&face->file), &g_fonts.files[slot].file, sizeof(FontFile));
        face->ready = 1;
        if (role != 2) {
            // Slots 6 and 7 may still be empty here. Their addresses are fixed, and
            // font_fallback_glyph loads them when first called.
            font_set_fallback(&face->file, &g_fonts.files[6].file, &g_fonts.files[7].file,
                              &FONT_FALLBACK_GLYPH);
        }
        g_fonts.built[role] = 1;
    }
    return face;
}

void font_load_fallbacks() {
    if (g_fonts.fallbacks_tried != 0) return;
    g_fonts.fallbacks_tried = 1;
    font_load_slot(6, FONT_PATHS[6]);
    font_load_slot(7, FONT_PATHS[7]);
    char line[48];
    const char* head = "glimglyph: fallback sym=";
    const std::size_t n = std::strlen(head);
    std::memcpy(line, head, n);
    std::size_t k = n;
    line[k++] = g_fonts.loaded[6] != 0 ? '1' : '0';
    std::memcpy(line + k, " emo=", 5);
    k += 5;
    line[k++] = g_fonts.loaded[7] != 0 ? '1' : '0';
    line[k++] = '\n';
    plat::sys_write(plat::FD_STDOUT, line, k);
}

std::int64_t font_fallback_slot(std::uint64_t role, std::uint32_t cp) {
    // Characters below 0xA0 are turned away before the load, so plain ASCII text never causes the
    // fallback files to be read.
    if (role == 2 || cp < 0xA0 || cp > 0x10FFFF) return -1;
    font_load_fallbacks();
    for (std::uint64_t s = 6; s <= 7; ++s) {
        if (g_fonts.loaded[s] != 0 && font_cmap_lookup(&g_fonts.files[s].file, cp) != 0) {
            return static_cast<std::int64_t>(s);
        }
    }
    return -1;
}

// Tries symbols before emoji and puts the font number above the glyph id: glyph 0x41 of slot 7
// becomes 0x2000041. outline_glyph later uses the high part to find the font.
std::uint32_t font_fallback_glyph(std::uint32_t cp, std::uint32_t upem, const FontFallback*) {
    font_load_fallbacks();
    for (std::uint32_t s = 6; s <= 7; ++s) {
        const FontFile* f = &g_fonts.files[s].file;
        // A fallback glyph is drawn with the asking font's scale, so a font with other units per
        // em would come out at the wrong size and is passed over.
        if (g_fonts.loaded[s] == 0 || font_units_per_em(f) != upem) continue;
        // Character-map answers are always below the glyph count (at most 0xFFFF), so
        // the font number in the top byte is never disturbed.
        const std::uint32_t g = font_cmap_lookup(f, cp);
        if (g != 0) return g | (s == 6 ? 0x1000000u : 0x2000000u);
    }
    return 0;
}

Raster* font_raster() {
    return &g_fonts.raster.raster;
}

// Null until font_system_init has mapped it.
std::uint32_t* font_outline_scratch() {
    return g_fonts.scratch;
}
