/*
 * Keeps the settings as one flat map from "group/key" to text: built-in defaults, overlaid by an
 * ini file and then by single values set in code. The map and its mutex live at file level, so the
 * LibraryConfig object itself carries no data. Host lookups build on one another, from raw value
 * to origin to host and port. Getters read the map at each call, so a later load or set shows up
 * in the next call.
 */
#include "LibraryConfig.h"

#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>

#include <dlfcn.h>

namespace capture {
namespace {

// A function-local static is built on first call, so the initialiser of g_values below can already
// use it.
const std::map<std::string, std::string> &defaults()
{
    static const std::map<std::string, std::string> values{
        {"hosts/morlith_service", "service.morlith.example"},
        {"hosts/morlith_image", "image.morlith.example"},
        {"capture/connect_timeout_ms", "10000"},
        {"capture/transfer_timeout_ms", "30000"},
    };
    return values;
}

std::mutex g_mutex;
// Starting from the defaults makes lookups work even before load has run.
std::map<std::string, std::string> g_values = defaults();

std::string trimmed(const std::string &text)
{
    const auto begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos)
        return {};
    const auto end = text.find_last_not_of(" \t\r\n");
    return text.substr(begin, end - begin + 1);
}

// The ini file as Qt's settings write it: "[group]" lines, "key=value" lines,
// ";" and "#" comments; a value may be written between double quotes.
std::map<std::string, std::string> readIni(const std::string &path)
{
    std::map<std::string, std::string> values;
    // A file that does not open makes the first getline fail, so the result is an empty map and
    // the defaults stand.
    std::ifstream file(path);
    std::string line, group;
    while (std::getline(file, line)) {
        line = trimmed(line);
        if (line.empty() || line[0] == ';' || line[0] == '#')
            continue;
        if (line.front() == '[' && line.back() == ']') {
            group = trimmed(line.substr(1, line.size() - 2));
            continue;
        }
        // The first "=" splits the line, so a value may itself contain "=".
        const auto equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        std::string key = trimmed(line.substr(0, equals));
        std::string value = trimmed(line.substr(equals + 1));
        // The length test keeps a lone quote from counting as both the opening and the closing
        // one.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        // Under "[hosts]" the key morlith_image becomes "hosts/morlith_image"; keys outside a
        // group or under "General" stay bare. A repeated key keeps its last value.
        values[group.empty() || group == "General" ? key : group + "/" + key] = trimmed(value);
    }
    return values;
}

} // namespace

LibraryConfig::LibraryConfig() = default;

LibraryConfig &LibraryConfig::instance()
{
    // The static's initialiser runs once even when threads race here, so callers get the object
    // only after the file was loaded.
    static LibraryConfig *config = [] {
        auto *c = new LibraryConfig;
        c->load(defaultPath());
        return c;
    }();
    return *config;
}

std::string LibraryConfig::defaultPath()
{
    // dladdr looks up the module that holds this function, which gives the library's own path
    // rather than that of the program that loaded it. An empty result makes load use the defaults
    // alone.
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void *>(&LibraryConfig::defaultPath), &info) || !info.dli_fname)
        return {};
    std::string path = info.dli_fname;
    const auto slash = path.rfind('/');
    return (slash == std::string::npos ? std::string(".") : path.substr(0, slash)) + "/config.ini";
}

void LibraryConfig::load(const std::string &path)
{
    // The new map is built without the lock and swapped in whole, so readers do not see a
    // half-loaded state. Values from earlier set calls are dropped.
    std::map<std::string, std::string> values = defaults();
    if (!path.empty())
        for (const auto &[key, value] : readIni(path))
            values[key] = value;
    std::lock_guard<std::mutex> lock(g_mutex);
    g_values = values;
}

void LibraryConfig::set(const std::string &groupAndKey, const std::string &value)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_values[groupAndKey] = value;
}

// Returns a copy, since a reference into the map could change once the lock is released. An
// unknown key gives an empty string.
std::string LibraryConfig::value(const std::string &groupAndKey) const
{
    std::lock_guard<std::mutex> lock(g_mutex);
    const auto found = g_values.find(groupAndKey);
    return found == g_values.end() ? std::string() : found->second;
}

std::string LibraryConfig::hostValue(const std::string &key) const
{
    return value("hosts/" + key);
}

std::string LibraryConfig::plainHttpOrigin(const std::string &key) const
{
    std::string host = hostValue(key);
    while (!host.empty() && host.back() == '/')
        host.pop_back();
    if (host.find("://") != std::string::npos)
        return host;
    return "http://" + host;
}

HostAndPort LibraryConfig::plainHttpEndpoint(const std::string &key) const
{
    HostAndPort endpoint;
    std::string rest = plainHttpOrigin(key);
    // plainHttpOrigin returns text that contains "://", so this search succeeds and the offset of
    // 3 below is valid.
    const auto scheme = rest.find("://");
    endpoint.plainHttp = rest.compare(0, scheme, "http") == 0;
    rest = rest.substr(scheme + 3);
    const auto slash = rest.find('/');
    if (slash != std::string::npos)
        rest = rest.substr(0, slash);
    const auto colon = rest.rfind(':');
    // A "]" after the last colon means the colon belongs to a bracketed IPv6 address. "[::1]" has
    // no port, while "[::1]:8080" gives port 8080 and, once the brackets are stripped, host "::1".
    if (colon != std::string::npos && rest.find(']', colon) == std::string::npos) {
        endpoint.port = std::atoi(rest.c_str() + colon + 1);
        rest = rest.substr(0, colon);
    }
    if (rest.size() >= 2 && rest.front() == '[' && rest.back() == ']')
        rest = rest.substr(1, rest.size() - 2);
    endpoint.host = rest;
    return endpoint;
}

std::chrono::milliseconds LibraryConfig::milliseconds(const std::string &groupAndKey) const
{
    long long ms = std::atoll(value(groupAndKey).c_str());
    // Missing, non-numeric, zero and negative values all fall back to the default: "abc" parses as
    // 0 and gives 10000 for the connect timeout. The key must be in defaults(), or at() throws.
    if (ms <= 0)
        ms = std::atoll(defaults().at(groupAndKey).c_str());
    return std::chrono::milliseconds(ms);
}

std::chrono::milliseconds LibraryConfig::connectTimeout() const
{
    return milliseconds("capture/connect_timeout_ms");
}

std::chrono::milliseconds LibraryConfig::transferTimeout() const
{
    return milliseconds("capture/transfer_timeout_ms");
}

} // namespace capture
