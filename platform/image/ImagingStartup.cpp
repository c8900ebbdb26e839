#include "ImagingStartup.h"

#include "ImagingSession.h"

#include <exception>

extern "C" int ImagingStartup(void)
{
    try {
        return imaging::ImagingSession::start() ? 0 : 1;
    } catch (const std::exception &) {
        return 1;
    }
}

extern "C" void ImagingShutdown(void)
{
    imaging::ImagingSession::stop();
}
