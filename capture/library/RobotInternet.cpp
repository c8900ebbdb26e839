/*
 * Sends a form-encoded POST over plain HTTP and reduces the outcome to one code with a matching
 * text. HttpPost completes and splits the URL, refuses what is not plain HTTP, then rebuilds the
 * address with an explicit port and passes the request to the platform layer. Headers are first
 * built as one block that ends in an empty line and then cut into single lines. Standard
 * exceptions thrown while sending become a connection failure instead of reaching the caller.
 */
#include "RobotInternet.h"

#include "LibraryConfig.h"

#include "InternetRequest.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <exception>

namespace capture {
namespace {

constexpr std::size_t kReadPiece = 1023;

std::string lower(std::string text)
{
    // tolower is undefined for negative values, so each char passes through unsigned char.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// The body as the client reads it: pieces of 1023 bytes, each taken as text
// up to its first zero byte.
std::string textOfPieces(const std::string &body)
{
    std::string text;
    for (std::size_t at = 0; at < body.size(); at += kReadPiece) {
        const std::string piece = body.substr(at, kReadPiece);
        // c_str() ends at the first zero byte, so the remainder of that piece is dropped and
        // reading resumes at the next multiple of 1023.
        text.append(piece.c_str());
    }
    return text;
}

} // namespace

std::string Base64Encode(const std::string &text)
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t i = 0;
    // Written as i + 2 < size because size() - 2 would wrap around for texts shorter than two
    // bytes.
    for (; i + 2 < text.size(); i += 3) {
        // Three bytes form 24 bits, read out as four groups of six: "Man" becomes "TWFu". The
        // unsigned casts stop high bytes from spreading their sign bit over the others.
        const unsigned v = (unsigned char)text[i] << 16 | (unsigned char)text[i + 1] << 8 | (unsigned char)text[i + 2];
        out += alphabet[v >> 18 & 63];
        out += alphabet[v >> 12 & 63];
        out += alphabet[v >> 6 & 63];
        out += alphabet[v & 63];
    }
    // One byte left over gives two characters and two pads, "M" becoming "TQ=="; two bytes give
    // three and one pad, "Ma" becoming "TWE=". An empty text matches neither branch and stays
    // empty.
    if (i + 1 == text.size()) {
        const unsigned v = (unsigned char)text[i] << 16;
        out += alphabet[v >> 18 & 63];
        out += alphabet[v >> 12 & 63];
        out += "==";
    } else if (i + 2 == text.size()) {
        const unsigned v = (unsigned char)text[i] << 16 | (unsigned char)text[i + 1] << 8;
        out += alphabet[v >> 18 & 63];
        out += alphabet[v >> 12 & 63];
        out += alphabet[v >> 6 & 63];
        out += '=';
    }
    return out;
}

// The total covers connecting and transferring, 10000 + 30000 = 40000 ms with the default
// settings. The settings are read at construction, so later changes do not reach an existing
// object.
CRobotInternet::CRobotInternet()
    : m_connectTimeout(LibraryConfig::instance().connectTimeout()),
      m_totalTimeout(LibraryConfig::instance().connectTimeout() + LibraryConfig::instance().transferTimeout())
{
}

void CRobotInternet::SetTimeouts(std::chrono::milliseconds connect, std::chrono::milliseconds total)
{
    m_connectTimeout = connect;
    m_totalTimeout = total;
}

std::string CRobotInternet::ErrorText(int code)
{
    switch (code) {
    case Successful: return "Successful";
    case InvalidUrl: return "Invalid URL";
    case InvalidParameter: return "Invalid parameter";
    case ConnectionFailed: return "Connection failed";
    case TimedOut: return "Timed out";
    case NotFound: return "Not found";
    case NotAuthorized: return "Not authorized";
    case DiskFileError: return "Disk/file error";
    default: return "CRobotInternet error " + std::to_string(code);
    }
}

std::string CRobotInternet::BuildHeaders() const
{
    std::string headers = "Accept: */*\r\n";
    // The scheme must be exactly "basic" in lower case and a proxy user must be set, or no proxy
    // line is added.
    if (proxyAuthScheme == "basic" && !proxyUser.empty())
        headers += "Proxy-authorization: Basic " + Base64Encode(proxyUser + ":" + proxyPassword) + "\r\n";
    if (!user.empty())
        headers += "Authorization: Basic " + Base64Encode(user + ":" + password) + "\r\n";
    // This empty line closes the block, and HttpPost stops splitting when it reaches it.
    headers += "\r\n";
    return headers;
}

std::string CRobotInternet::NormaliseUrl(const std::string &url)
{
    const auto begin = url.find_first_not_of(" \t\r\n\v\f");
    // The bare prefix has no server, so ParseUrl rejects a blank URL as invalid.
    if (begin == std::string::npos)
        return "http://";
    const auto end = url.find_last_not_of(" \t\r\n\v\f");
    std::string trimmed = url.substr(begin, end - begin + 1);
    if (trimmed.find(':') == std::string::npos)
        trimmed = (trimmed[0] == '/' ? "http:" : "http://") + trimmed;
    return trimmed;
}

// Each early return leaves before valid is set at the end, so callers must check valid before
// using the other fields.
CRobotInternet::ParsedUrl CRobotInternet::ParseUrl(const std::string &url)
{
    ParsedUrl parsed;
    const auto scheme = url.find("://");
    if (scheme == std::string::npos || scheme == 0)
        return parsed;
    const std::string service = lower(url.substr(0, scheme));
    std::string rest = url.substr(scheme + 3);
    const auto objectStart = rest.find_first_of("/?");
    std::string authority = rest.substr(0, objectStart);
    parsed.object = objectStart == std::string::npos ? "/" : rest.substr(objectStart);
    // A query directly after the host needs a path in front: "host?x=1" gives the object "/?x=1".
    if (!parsed.object.empty() && parsed.object[0] == '?')
        parsed.object = "/" + parsed.object;
    if (authority.find('@') != std::string::npos)
        authority = authority.substr(authority.rfind('@') + 1);
    const auto colon = authority.rfind(':');
    if (colon != std::string::npos) {
        const std::string port = authority.substr(colon + 1);
        // The limit of five digits keeps atoi within int; a value such as 99999 passes here and is
        // refused by the range check below.
        if (port.empty() || port.size() > 5 || !std::all_of(port.begin(), port.end(), ::isdigit))
            return parsed;
        parsed.port = std::atoi(port.c_str());
        authority = authority.substr(0, colon);
    } else if (service == "https") {
        parsed.port = 443;
    }
    if (authority.empty() || parsed.port <= 0 || parsed.port > 65535)
        return parsed;
    parsed.server = authority;
    // An https URL can be valid yet have http false, which HttpPost answers with InvalidUrl.
    parsed.http = service == "http";
    parsed.valid = true;
    return parsed;
}

// Returns true only for Successful. For a refused URL, an exception or a status of 400 and above,
// reply keeps what the caller passed in.
bool CRobotInternet::HttpPost(const std::string &url, const std::string &body, std::string &reply, int &code,
                              std::string &errorText)
{
    errorText.clear();
    code = Successful;
    const std::string headerBlock = "Content-Type: application/x-www-form-urlencoded\r\n" + BuildHeaders();

    const ParsedUrl parsed = ParseUrl(NormaliseUrl(url));
    if (!parsed.valid || !parsed.http) {
        code = InvalidUrl;
    } else {
        try {
            platform::InternetRequest request;
            request.method = "POST";
            request.url = "http://" + parsed.server + ":" + std::to_string(parsed.port) + parsed.object;
            // The block's lines, without the empty line that ends it.
            for (std::size_t at = 0; at < headerBlock.size();) {
                // An end equal to at is the empty line that closes the block; without this test it
                // would be added as an empty header.
                const auto end = headerBlock.find("\r\n", at);
                if (end == std::string::npos || end == at)
                    break;
                request.headerLines.push_back(headerBlock.substr(at, end - at));
                at = end + 2;
            }
            request.body = body;
            request.userAgent = agent;
            request.referer = parsed.server;
            request.connectTimeout = m_connectTimeout;
            request.totalTimeout = m_totalTimeout;
            const platform::InternetReply answer = platform::performInternetRequest(request);
            if (!answer.completed) {
                // A broken transfer still hands over the part of the body that arrived, together
                // with the failure code.
                reply = textOfPieces(answer.body);
                code = ConnectionFailed;
            } else {
                // A completed request without a status counts as 200. Anything below 400 is a
                // success here, redirects included.
                const long status = answer.status == 0 ? 200 : answer.status;
                if (status < 400) {
                    reply = textOfPieces(answer.body);
                } else if (status == 403 || status == 407) {
                    code = NotAuthorized;
                } else if (status == 404) {
                    code = NotFound;
                } else {
                    code = ConnectionFailed;
                }
            }
        } catch (const std::exception &) {
            code = ConnectionFailed;
        }
    }
    errorText = ErrorText(code);
    return code == Successful;
}

} // namespace capture
