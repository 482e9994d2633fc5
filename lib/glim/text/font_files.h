// Font files, roles and fallback fonts. The system's fonts are read whole from fixed
// paths under /lib into eight slots; six text roles map onto the slots, each with one
// face built on first request; the symbols and emoji fonts are loaded the first time a
// character is missing. The font system also owns the raster and outline scratch with
// which glyph bitmaps are rendered for the window-system glyph cache.
//
// Slots: 0 /lib/sans.ttf, 1 /lib/mono.ttf, 2 /lib/icons.ttf, 3 /lib/bold.ttf (at
// start-up), 4 /lib/serif.ttf, 5 /lib/serifb.ttf (at the first face request of role 4
// or 5), 6 /lib/symbols.ttf, 7 /lib/emoji.ttf (at the first need of a fallback glyph).
// Roles: 0 regular, 1 monospace, 2 icons, 3 bold, 4 serif, 5 serif bold.
#pragma once

#include <cstdint>

#include "lib/glim/canvas/raster.h"
#include "lib/glim/text/font_reader.h"

constexpr std::uint64_t FONT_SLOTS = 8;
constexpr std::uint64_t FONT_ROLES = 6;
constexpr std::uint64_t FONT_MAX_FILE = 4194304;  // larger files are refused
constexpr std::uint64_t FONT_FILE_SLOT_BYTES = 2048;
constexpr std::uint64_t FONT_FACE_SLOT_BYTES = 2080;
constexpr std::uint64_t FONT_RASTER_RECORD_BYTES = 512;
// The font system's raster holds the largest glyph bitmap handed out (256 x 256).
constexpr std::uint64_t FONT_GLYPH_MAX_SIDE = 256;
constexpr std::uint64_t FONT_RASTER_BYTES = (FONT_GLYPH_MAX_SIDE + 2) * FONT_GLYPH_MAX_SIDE * 8;
constexpr std::uint64_t FONT_SCRATCH_BYTES = 16384;

// Runs the start-up once; true when the font system is ready.
bool font_system_init();
// The role's face, or null (role >= 6, font system not ready, role without a font).
FontFace* font_face(std::uint64_t role);
// The role table's slot for roles 0..5 (no lazy loading); -1 otherwise.
std::int64_t font_role_slot(std::uint64_t role);
// The slot's FontFile; null for a slot >= 8.
FontFile* font_slot(std::uint64_t slot);
bool font_slot_loaded(std::uint64_t slot);
// Reads a font file whole into a fresh mapping and opens it in the slot.
bool font_load_slot(std::uint64_t slot, const char* path);
// Slot s if loaded, else t if it is not -1 and loaded, else -1.
std::int64_t font_pick_slot(std::int64_t slot, std::int64_t alternative);
// Loads slots 6 and 7 on the first call and reports it.
void font_load_fallbacks();
// The fallback slot (6 or 7) with a glyph for cp, or -1; never for the icons role.
std::int64_t font_fallback_slot(std::uint64_t role, std::uint32_t cp);
// The fallback closure of faces: a glyph of a fallback font with the asking font's
// unitsPerEm, as a fallback glyph id, or 0.
std::uint32_t font_fallback_glyph(std::uint32_t cp, std::uint32_t upem, const FontFallback* self);
extern const FontFallback FONT_FALLBACK_GLYPH;
// An anonymous private read-write mapping, or null.
void* font_map_pages(std::uint64_t bytes);
Raster* font_raster();
// The outline scratch of the glyph source (FONT_SCRATCH_BYTES).
std::uint32_t* font_outline_scratch();

// Forgets every table and flag, as at process start (tests only; mappings are kept).
void font_system_reset();
