#pragma once
// The implementation settings the capture library needs, read without Qt from
// "config.ini" in the library's own folder (where every deliverable and the
// file are installed together). Defaults are those of the shipped file.

#include <chrono>
#include <string>

namespace capture {

struct HostAndPort {
    std::string host;
    int port = 80;
    bool plainHttp = true; // false for an origin of another scheme
};

class LibraryConfig {
public:
    // The process-wide settings, read on first use.
    static LibraryConfig &instance();

    // "[hosts] morlith_service" and "morlith_image".
    std::string hostValue(const std::string &key) const;
    // The plain-HTTP origin of a host key without a trailing "/": "http://" +
    // host for a host name, the value itself for a whole origin.
    std::string plainHttpOrigin(const std::string &key) const;
    // Host and port of a host key for a plain-HTTP connection.
    HostAndPort plainHttpEndpoint(const std::string &key) const;

    // "[capture] connect_timeout_ms" and "transfer_timeout_ms".
    std::chrono::milliseconds connectTimeout() const;
    std::chrono::milliseconds transferTimeout() const;

    // Forgets every value read and reads `path` (a missing file keeps the defaults).
    void load(const std::string &path);
    // Sets one value, "group/key" (tests point hosts at a local server).
    void set(const std::string &groupAndKey, const std::string &value);

    // config.ini beside the library (or the program it is built into).
    static std::string defaultPath();

private:
    LibraryConfig();
    std::string value(const std::string &groupAndKey) const;
    std::chrono::milliseconds milliseconds(const std::string &groupAndKey) const;
};

inline constexpr const char *kMorlithServiceHost = "morlith_service";
inline constexpr const char *kMorlithImageHost = "morlith_image";

} // namespace capture
