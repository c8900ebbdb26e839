/*
 * Holds pictures as tightly packed RGBA bytes, four per pixel, and fills, scales and draws them.
 * Sizes pass through allocate, which refuses bad dimensions or a failed allocation without
 * throwing, so callers must check validity afterwards. Drawing first scales the source into a
 * bitmap of its own and then copies the part that falls inside the target.
 */
#include "Bitmap.h"

#include <algorithm>
#include <cstring>
#include <new>

extern "C" {
#include <libswscale/swscale.h>
}

namespace imaging {

bool Bitmap::allocate(int width, int height)
{
    // The product is formed in 64 bits because two permitted sides could overflow an int before
    // the pixel limit is checked.
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide
        || std::int64_t(width) * height > kMaxPixels)
        return false;
    m_pixels.reset(new (std::nothrow) std::uint8_t[std::size_t(width) * height * 4]);
    if (!m_pixels)
        return false;
    // Set only after the memory exists, so a failed call does not leave a size without pixels.
    m_width = width;
    m_height = height;
    return true;
}

Bitmap::Bitmap(int width, int height)
{
    // Zeroed bytes make every pixel transparent black.
    if (allocate(width, height))
        std::memset(m_pixels.get(), 0, std::size_t(stride()) * height);
}

// Skips the clearing for callers that overwrite every pixel; until then the contents are
// indeterminate.
Bitmap Bitmap::uninitialized(int width, int height)
{
    Bitmap bitmap;
    bitmap.allocate(width, height);
    return bitmap;
}

Color Bitmap::pixel(int x, int y) const
{
    // Outside positions read as a default Color, and setPixel ignores them.
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return {};
    // Rows have no padding: in a bitmap 10 wide, pixel (3, 2) starts at byte (2 * 10 + 3) * 4 =
    // 92.
    const std::uint8_t *p = m_pixels.get() + (std::size_t(y) * m_width + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

void Bitmap::fill(Color color)
{
    const std::size_t size = std::size_t(stride()) * m_height;
    for (std::size_t i = 0; i < size; i += 4) {
        m_pixels[i] = color.r;
        m_pixels[i + 1] = color.g;
        m_pixels[i + 2] = color.b;
        m_pixels[i + 3] = color.a;
    }
}

void Bitmap::setPixel(int x, int y, Color color)
{
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return;
    std::uint8_t *p = m_pixels.get() + (std::size_t(y) * m_width + x) * 4;
    p[0] = color.r;
    p[1] = color.g;
    p[2] = color.b;
    p[3] = color.a;
}

Bitmap scaled(const Bitmap &source, int w, int h)
{
    Bitmap result = Bitmap::uninitialized(w, h);
    if (!source.isValid() || !result.isValid())
        return {};
    // An equal size needs no scaler; the rows are copied as one block, which requires both strides
    // to match.
    if (w == source.width() && h == source.height()) {
        std::memcpy(result.bits(), source.bits(), std::size_t(source.stride()) * h);
        return result;
    }
    SwsContext *scaler = sws_getContext(source.width(), source.height(), AV_PIX_FMT_RGBA, w, h,
                                        AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!scaler)
        return {};
    const std::uint8_t *srcPlanes[1] = {source.bits()};
    const int srcStrides[1] = {source.stride()};
    std::uint8_t *dstPlanes[1] = {result.bits()};
    const int dstStrides[1] = {result.stride()};
    sws_scale(scaler, srcPlanes, srcStrides, 0, source.height(), dstPlanes, dstStrides);
    sws_freeContext(scaler);
    return result;
}

// Replaces target pixels, alpha included, without blending. Because scaled returns a separate
// bitmap, a bitmap can also be drawn onto itself.
bool Bitmap::drawImage(const Bitmap &source, int x, int y, int w, int h)
{
    if (!isValid())
        return false;
    const Bitmap image = scaled(source, w, h);
    if (!image.isValid())
        return false;
    // Clips to the target: x = -3 and w = 10 on a bitmap 5 wide give left 0 and right 5, and
    // reading starts 3 pixels into each image row.
    const int left = std::max(0, x), top = std::max(0, y);
    const int right = std::min(m_width, x + w), bottom = std::min(m_height, y + h);
    for (int row = top; row < bottom; ++row) {
        const std::uint8_t *from = image.bits() + std::size_t(row - y) * image.stride()
                                   + std::size_t(left - x) * 4;
        std::uint8_t *to = bits() + std::size_t(row) * stride() + std::size_t(left) * 4;
        if (right > left)
            std::memcpy(to, from, std::size_t(right - left) * 4);
    }
    // A picture wholly outside the target copies nothing and still counts as success.
    return true;
}

} // namespace imaging
