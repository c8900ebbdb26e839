#include "JpegCodec.h"

#include "ImagingSession.h"

#include <cstdio>
#include <memory>

#include <turbojpeg.h>

namespace imaging {
namespace {

constexpr int kJpegEncoderId = 1;

struct TjHandleCloser {
    void operator()(void *handle) const { tjDestroy(handle); }
};
using TjHandle = std::unique_ptr<void, TjHandleCloser>;

struct FileCloser {
    void operator()(std::FILE *file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

bool readWholeFile(const std::string &path, std::vector<unsigned char> &data)
{
    File file(std::fopen(path.c_str(), "rb"));
    if (!file)
        return false;
    unsigned char buffer[65536];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file.get())) > 0)
        data.insert(data.end(), buffer, buffer + n);
    return !std::ferror(file.get());
}

} // namespace

std::vector<EncoderInfo> imageEncoders()
{
    if (!ImagingSession::isStarted())
        return {};
    return {{kJpegEncoderId, "image/jpeg"}};
}

namespace {

// Decodes at the smallest scale whose picture still covers minW x minH
// (0 x 0: full size).
Bitmap decode(const std::string &path, int minW, int minH)
{
    if (!ImagingSession::isStarted())
        return {};
    std::vector<unsigned char> data;
    if (!readWholeFile(path, data) || data.empty())
        return {};
    TjHandle decoder(tjInitDecompress());
    if (!decoder)
        return {};
    int width = 0, height = 0, subsampling = 0, colorspace = 0;
    if (tjDecompressHeader3(decoder.get(), data.data(), static_cast<unsigned long>(data.size()),
                            &width, &height, &subsampling, &colorspace) != 0)
        return {};
    int factorCount = 0;
    const tjscalingfactor *factors = tjGetScalingFactors(&factorCount);
    int scaledW = width, scaledH = height;
    for (int i = 0; factors && minW > 0 && minH > 0 && i < factorCount; ++i) {
        const int w = TJSCALED(width, factors[i]), h = TJSCALED(height, factors[i]);
        if (w >= minW && h >= minH && w < scaledW && w > 0 && h > 0)
            scaledW = w, scaledH = h;
    }
    Bitmap bitmap = Bitmap::uninitialized(scaledW, scaledH);
    if (!bitmap.isValid())
        return {};
    if (tjDecompress2(decoder.get(), data.data(), static_cast<unsigned long>(data.size()),
                      bitmap.bits(), scaledW, bitmap.stride(), scaledH, TJPF_RGBA, TJFLAG_FASTDCT)
        != 0) {
        // A warning still leaves a complete picture; only errors fail the load.
        if (tjGetErrorCode(decoder.get()) != TJERR_WARNING)
            return {};
    }
    return bitmap;
}

} // namespace

Bitmap loadImage(const std::string &path)
{
    return decode(path, 0, 0);
}

Bitmap loadThumbnail(const std::string &path, int w, int h)
{
    if (w <= 0 || h <= 0)
        return {};
    return scaled(decode(path, w, h), w, h);
}

bool saveImage(const Bitmap &bitmap, const std::string &path, int encoderId, int quality)
{
    if (!ImagingSession::isStarted() || encoderId != kJpegEncoderId || !bitmap.isValid())
        return false;
    if (quality < 0)
        quality = kDefaultJpegQuality;
    if (quality > 100)
        quality = 100;
    TjHandle encoder(tjInitCompress());
    if (!encoder)
        return false;
    unsigned char *jpeg = nullptr;
    unsigned long size = 0;
    if (tjCompress2(encoder.get(), bitmap.bits(), bitmap.width(), bitmap.stride(), bitmap.height(),
                    TJPF_RGBX, &jpeg, &size, TJSAMP_420, quality,
                    quality < 90 ? TJFLAG_FASTDCT : 0)
        != 0) {
        tjFree(jpeg);
        return false;
    }
    File file(std::fopen(path.c_str(), "wb"));
    bool written = file && std::fwrite(jpeg, 1, size, file.get()) == size;
    tjFree(jpeg);
    if (file)
        written = std::fclose(file.release()) == 0 && written;
    if (!written)
        std::remove(path.c_str());
    return written;
}

} // namespace imaging
