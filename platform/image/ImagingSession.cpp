#include "ImagingSession.h"

#include "TextRenderer.h"

#include <turbojpeg.h>

namespace imaging {
namespace {
bool g_started = false;
}

bool ImagingSession::start(std::string *error)
{
    if (g_started)
        return true;
    std::string reason;
    if (!fonts::startFonts(&reason)) {
        if (error)
            *error = reason;
        return false;
    }
    if (void *probe = tjInitCompress()) {
        tjDestroy(probe);
    } else {
        fonts::stopFonts();
        if (error)
            *error = "the JPEG codec cannot be created";
        return false;
    }
    g_started = true;
    return true;
}

void ImagingSession::stop()
{
    if (!g_started)
        return;
    fonts::stopFonts();
    g_started = false;
}

bool ImagingSession::isStarted()
{
    return g_started;
}

} // namespace imaging
