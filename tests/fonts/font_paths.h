// Host paths of the Debian font packages the font tests read.
#pragma once

namespace fontpaths {
// Must stay below FONT_MAX_FILE bytes, since the size-limit test pads it up to exactly that.
constexpr const char* SANS = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* SANS_BOLD = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
constexpr const char* MONO = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
constexpr const char* SERIF = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";
constexpr const char* SERIF_BOLD = "/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf";
constexpr const char* ICONS = "/usr/share/fonts/truetype/font-awesome/fontawesome-webfont.ttf";
// Has 2048 units per em like SANS, so a sans face can take its U+1F40D glyph; a 1000-unit font
// gets 0.
constexpr const char* SYMBOLS = "/usr/share/fonts/truetype/ancient-scripts/Symbola_hint.ttf";
// Put in the root to be refused for its size, so the tests expect emo=0.
constexpr const char* EMOJI = "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf";
constexpr const char* LIBERATION =
    "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
}  // namespace fontpaths
