#pragma once
// Stands in for WinINet's internet session, HTTP connection and request: one
// HTTP request on libcurl. Plain HTTP only (redirects included), redirects
// followed, proxies taken from the environment (http_proxy, no_proxy) as the
// system's preconfigured proxy settings, and every wait bounded by a connect
// timeout and a total timeout.

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

namespace platform {

struct InternetRequest {
    std::string method = "GET";
    std::string url;                      // absolute http:// URL
    std::vector<std::string> headerLines; // "Name: value", sent in this order
    std::string body;                     // sent when not empty or when method is POST
    std::string userAgent;
    std::string referer;                  // no Referer line when empty
    std::chrono::milliseconds connectTimeout{10000};
    std::chrono::milliseconds totalTimeout{60000};
    std::size_t maxReplyBytes = 16u << 20; // a longer reply is a failed transfer
    long maxRedirects = 10;
};

struct InternetReply {
    bool completed = false; // a final status and the whole body arrived
    long status = 0;        // the final status after redirects
    std::string body;       // what arrived, also after a failed transfer
    bool timedOut = false;
    std::string error;      // why the transfer failed
};

InternetReply performInternetRequest(const InternetRequest &request);

} // namespace platform
