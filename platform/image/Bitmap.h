#pragma once
// Stands in for GDI+ bitmaps and drawing: an RGBA canvas that can be filled
// and on which images are drawn scaled.

#include <cstdint>
#include <memory>

namespace imaging {

struct Color {
    std::uint8_t r = 0, g = 0, b = 0, a = 255;
};

inline constexpr Color kOpaqueWhite{255, 255, 255, 255};
inline constexpr Color kOpaqueBlack{0, 0, 0, 255};

// A canvas larger than this on either side cannot be stored as JPEG, and one
// with more pixels than kMaxPixels is refused instead of exhausting memory.
inline constexpr int kMaxSide = 65535;
inline constexpr std::int64_t kMaxPixels = std::int64_t(1) << 26;

class Bitmap {
public:
    Bitmap() = default;
    // Transparent black. An invalid (empty) bitmap results when the size is
    // not positive or too large.
    Bitmap(int width, int height);
    // The same without clearing the pixels, for callers that write every one.
    static Bitmap uninitialized(int width, int height);

    bool isValid() const { return m_width > 0 && m_height > 0; }
    int width() const { return m_width; }
    int height() const { return m_height; }
    int stride() const { return m_width * 4; }
    std::uint8_t *bits() { return m_pixels.get(); }
    const std::uint8_t *bits() const { return m_pixels.get(); }
    Color pixel(int x, int y) const;

    void fill(Color color);
    void setPixel(int x, int y, Color color); // ignores points outside
    // Draws source scaled to w x h with its top left corner at (x, y),
    // clipped to this bitmap. Returns false when scaling failed.
    bool drawImage(const Bitmap &source, int x, int y, int w, int h);

private:
    bool allocate(int width, int height);

    int m_width = 0;
    int m_height = 0;
    std::unique_ptr<std::uint8_t[]> m_pixels;
};

// A copy of source scaled to w x h (bilinear); invalid when that fails.
Bitmap scaled(const Bitmap &source, int w, int h);

} // namespace imaging
