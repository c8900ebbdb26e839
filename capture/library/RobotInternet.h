#pragma once
// The capture library's small HTTP client: a form POST that returns the reply
// body with a result code and its English text.

#include <chrono>
#include <string>

namespace capture {

// RFC 4648 Base64 (standard alphabet, "=" fill) of the text's bytes.
std::string Base64Encode(const std::string &text);

class CRobotInternet {
public:
    enum Code { Successful = 0, InvalidUrl = 1, InvalidParameter = 2, ConnectionFailed = 3, TimedOut = 4,
                NotFound = 5, NotAuthorized = 6, DiskFileError = 7 };

    CRobotInternet();

    // Form POST of body to url. reply receives the body of a final status
    // below 400; on an error status it is left as passed in, after a failed
    // transfer it holds what was read. True exactly when code is 0.
    bool HttpPost(const std::string &url, const std::string &body, std::string &reply, int &code,
                  std::string &errorText);

    // The request header block shared by the requests, ending in an empty line.
    std::string BuildHeaders() const;
    static std::string ErrorText(int code);

    // Trims the URL and gives one without a scheme "http://" ("http:" when it
    // starts with "/").
    static std::string NormaliseUrl(const std::string &url);

    struct ParsedUrl {
        bool valid = false;
        bool http = false;
        std::string server;
        int port = 80;
        std::string object; // path and query, "/" at least
    };
    static ParsedUrl ParseUrl(const std::string &url);

    void SetTimeouts(std::chrono::milliseconds connect, std::chrono::milliseconds total);

    int useCache = 0;
    int cacheWrite = 0;
    int requestCount = 0;
    std::string proxyAuthScheme;
    std::string proxyUser;
    std::string proxyPassword;
    std::string user;
    std::string password;
    std::string agent = "Mozilla";

private:
    std::chrono::milliseconds m_connectTimeout;
    std::chrono::milliseconds m_totalTimeout;
};

} // namespace capture
