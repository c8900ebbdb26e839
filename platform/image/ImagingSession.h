#pragma once
// Stands in for GDI+'s start-up and shutdown: brings up FreeType and
// fontconfig and checks that a scalable font and the JPEG codec are usable.

#include <string>

namespace imaging {

class ImagingSession {
public:
    // Starts the layer; false (with a reason in error) when it cannot draw text.
    static bool start(std::string *error = nullptr);
    static void stop();
    static bool isStarted();
};

} // namespace imaging
