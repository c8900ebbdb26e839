#pragma once
// Stands in for GDI+'s image codecs: JPEG files are read and written with
// libjpeg-turbo. The layer's session (ImagingSession.h) must be started.

#include "Bitmap.h"

#include <string>
#include <vector>

namespace imaging {

struct EncoderInfo {
    int id = 0;
    std::string mimeType;
};

// Quality used when a save names none.
inline constexpr int kDefaultJpegQuality = 75;

// The image encoders the layer offers; empty while the session is not started.
std::vector<EncoderInfo> imageEncoders();

// Reads a JPEG file; an invalid bitmap when it cannot be read or decoded.
Bitmap loadImage(const std::string &path);

// A w x h thumbnail of a JPEG file, like GDI+'s image thumbnails: the file
// is decoded at the smallest of libjpeg-turbo's scales that still covers
// w x h, then scaled to the exact size. Invalid when it cannot be read.
Bitmap loadThumbnail(const std::string &path, int w, int h);

// Writes the bitmap with the encoder of the given id; quality < 0 takes the
// default. False when the encoder is unknown or the file cannot be written.
bool saveImage(const Bitmap &bitmap, const std::string &path, int encoderId, int quality = -1);

} // namespace imaging
