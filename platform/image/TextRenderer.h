#pragma once
// Stands in for GDI+ fonts and text drawing: FreeType renders the glyphs of a
// font family that fontconfig resolves, with per-character fallback to
// another installed font (so Hangul in a Latin family still shows).

#include "Bitmap.h"

#include <string>

namespace imaging {

class Font {
public:
    // emPixels is the em height in pixels.
    Font(std::string family, double emPixels) : m_family(std::move(family)), m_emPixels(emPixels) {}
    // A size in points at the screen's 96 dots per inch.
    static Font fromPoints(std::string family, double points)
    {
        return Font(std::move(family), points * 96.0 / 72.0);
    }
    const std::string &family() const { return m_family; }
    double emPixels() const { return m_emPixels; }

private:
    std::string m_family;
    double m_emPixels;
};

// Draws one line of UTF-8 text with its cell's top left corner at (x, y),
// one bit per pixel (no anti-aliasing) and hinted to the pixel grid. Bytes
// that are not UTF-8 show as U+FFFD. False when the session is not started
// or no font is found for the family.
bool drawString(Bitmap &target, const std::string &utf8, const Font &font, Color color, int x, int y);

// Decodes UTF-8; invalid sequences become U+FFFD.
std::u32string decodeUtf8(const std::string &text);

namespace fonts {
// Used by ImagingSession.
bool startFonts(std::string *error);
void stopFonts();
} // namespace fonts

} // namespace imaging
