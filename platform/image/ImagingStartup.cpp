#include "ImagingStartup.h"

#include "ImagingSession.h"

#include <cstdio>
#include <exception>

extern "C" int ImagingStartup(void)
{
    try {
        std::string reason;
        if (imaging::ImagingSession::start(&reason))
            return 0;
        std::fprintf(stderr, "Image layer: %s\n", reason.c_str());
    } catch (const std::exception &e) {
        std::fprintf(stderr, "Image layer: %s\n", e.what());
    }
    return 1;
}

extern "C" void ImagingShutdown(void)
{
    imaging::ImagingSession::stop();
}
