#include "TextRenderer.h"

#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

namespace imaging {
namespace {

struct FontFile {
    std::string path;
    int index = 0;
    bool operator<(const FontFile &o) const { return path < o.path || (path == o.path && index < o.index); }
};

// Faces opened so far and, per family, fontconfig's ordered candidates.
struct FontState {
    FT_Library library = nullptr;
    std::map<FontFile, FT_Face> faces;
    std::map<std::string, FcFontSet *> candidates;
};
FontState *g_fonts = nullptr;

FT_Face openFace(const FontFile &file)
{
    auto found = g_fonts->faces.find(file);
    if (found != g_fonts->faces.end())
        return found->second;
    FT_Face face = nullptr;
    if (FT_New_Face(g_fonts->library, file.path.c_str(), file.index, &face) != 0)
        face = nullptr;
    g_fonts->faces[file] = face;
    return face;
}

// fontconfig's candidates for a family, best first (the family itself when
// installed, else what the configuration substitutes for it).
FcFontSet *candidatesFor(const std::string &family)
{
    auto found = g_fonts->candidates.find(family);
    if (found != g_fonts->candidates.end())
        return found->second;
    FcPattern *pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8 *>(family.c_str()));
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    // Trimmed: fonts that add no characters to the ones before them are left out.
    FcFontSet *set = FcFontSort(nullptr, pattern, FcTrue, nullptr, &result);
    FcPatternDestroy(pattern);
    g_fonts->candidates[family] = set;
    return set;
}

bool fontFileOf(FcPattern *font, FontFile &file)
{
    FcChar8 *path = nullptr;
    if (FcPatternGetString(font, FC_FILE, 0, &path) != FcResultMatch || !path)
        return false;
    int index = 0;
    FcPatternGetInteger(font, FC_INDEX, 0, &index);
    file = {reinterpret_cast<const char *>(path), index};
    return true;
}

// The first candidate face of the family that has a glyph for the character;
// for 0, simply the first face that opens.
FT_Face faceFor(const std::string &family, char32_t character)
{
    FcFontSet *set = candidatesFor(family);
    if (!set)
        return nullptr;
    for (int i = 0; i < set->nfont; ++i) {
        FontFile file;
        if (!fontFileOf(set->fonts[i], file))
            continue;
        if (character != 0) {
            FcCharSet *charset = nullptr;
            if (FcPatternGetCharSet(set->fonts[i], FC_CHARSET, 0, &charset) != FcResultMatch
                || !FcCharSetHasChar(charset, character))
                continue;
        }
        if (FT_Face face = openFace(file))
            return face;
    }
    return nullptr;
}

bool setSize(FT_Face face, double emPixels)
{
    const FT_F26Dot6 size = static_cast<FT_F26Dot6>(std::lround(emPixels * 64.0));
    return FT_Set_Char_Size(face, 0, size > 0 ? size : 64, 72, 72) == 0;
}

void blitMono(Bitmap &target, const FT_Bitmap &glyph, int left, int top, Color color)
{
    for (unsigned row = 0; row < glyph.rows; ++row) {
        const unsigned char *bits = glyph.buffer + static_cast<std::ptrdiff_t>(row) * glyph.pitch;
        for (unsigned col = 0; col < glyph.width; ++col) {
            const bool on = glyph.pixel_mode == FT_PIXEL_MODE_MONO
                                ? (bits[col >> 3] & (0x80 >> (col & 7))) != 0
                                : bits[col] >= 128;
            if (on)
                target.setPixel(left + int(col), top + int(row), color);
        }
    }
}

} // namespace

std::u32string decodeUtf8(const std::string &text)
{
    std::u32string out;
    const auto *s = reinterpret_cast<const unsigned char *>(text.data());
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        const unsigned char lead = s[i];
        int extra = 0;
        char32_t cp = 0;
        char32_t minimum = 0;
        if (lead < 0x80) {
            cp = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            extra = 1, cp = lead & 0x1F, minimum = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            extra = 2, cp = lead & 0x0F, minimum = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            extra = 3, cp = lead & 0x07, minimum = 0x10000;
        } else {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        std::size_t j = 1;
        for (; j <= std::size_t(extra); ++j) {
            if (i + j >= n || (s[i + j] & 0xC0) != 0x80)
                break;
            cp = (cp << 6) | (s[i + j] & 0x3F);
        }
        if (j <= std::size_t(extra) || cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            out.push_back(0xFFFD);
            i += j;
            continue;
        }
        out.push_back(cp);
        i += j;
    }
    return out;
}

bool drawString(Bitmap &target, const std::string &utf8, const Font &font, Color color, int x, int y)
{
    if (!g_fonts || !target.isValid())
        return false;
    FT_Face primary = faceFor(font.family(), 0);
    if (!primary || !setSize(primary, font.emPixels()))
        return false;
    const int baseline = y + int(std::lround(primary->size->metrics.ascender / 64.0));
    double pen = x;
    for (char32_t character : decodeUtf8(utf8)) {
        FT_Face face = FT_Get_Char_Index(primary, character) ? primary : faceFor(font.family(), character);
        if (!face)
            face = primary; // draws the font's missing-glyph box
        if (face != primary && !setSize(face, font.emPixels()))
            continue;
        const FT_UInt glyph = FT_Get_Char_Index(face, character);
        if (FT_Load_Glyph(face, glyph, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME) != 0)
            continue;
        const FT_GlyphSlot slot = face->glyph;
        blitMono(target, slot->bitmap, int(std::lround(pen)) + slot->bitmap_left, baseline - slot->bitmap_top,
                 color);
        pen += slot->advance.x / 64.0;
        if (face != primary)
            setSize(primary, font.emPixels());
    }
    return true;
}

namespace fonts {

bool startFonts(std::string *error)
{
    if (g_fonts)
        return true;
    if (!FcInit()) {
        *error = "fontconfig could not be initialised";
        return false;
    }
    auto state = std::make_unique<FontState>();
    if (FT_Init_FreeType(&state->library) != 0) {
        *error = "FreeType could not be initialised";
        return false;
    }
    g_fonts = state.release();
    if (!faceFor("sans-serif", 0)) {
        stopFonts();
        *error = "no scalable font is installed";
        return false;
    }
    return true;
}

void stopFonts()
{
    if (!g_fonts)
        return;
    for (auto &entry : g_fonts->faces)
        if (entry.second)
            FT_Done_Face(entry.second);
    for (auto &entry : g_fonts->candidates)
        if (entry.second)
            FcFontSetDestroy(entry.second);
    FT_Done_FreeType(g_fonts->library);
    delete g_fonts;
    g_fonts = nullptr;
}

} // namespace fonts

} // namespace imaging
