#include "InternetRequest.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace platform {
namespace {

void initialiseOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Sink {
    std::string *body;
    std::size_t limit;
    bool overflowed = false;
};

std::size_t appendBody(char *data, std::size_t size, std::size_t count, void *user)
{
    Sink *sink = static_cast<Sink *>(user);
    const std::size_t bytes = size * count;
    if (sink->body->size() + bytes > sink->limit) {
        sink->overflowed = true;
        return 0; // ends the transfer
    }
    sink->body->append(data, bytes);
    return bytes;
}

struct EasyFree {
    void operator()(CURL *easy) const { curl_easy_cleanup(easy); }
};
struct ListFree {
    void operator()(curl_slist *list) const { curl_slist_free_all(list); }
};

} // namespace

InternetReply performInternetRequest(const InternetRequest &request)
{
    initialiseOnce();
    InternetReply reply;
    std::unique_ptr<CURL, EasyFree> easy(curl_easy_init());
    if (!easy) {
        reply.error = "the HTTP client could not be created";
        return reply;
    }
    curl_slist *rawList = nullptr;
    for (const std::string &line : request.headerLines)
        rawList = curl_slist_append(rawList, line.c_str());
    // A body is sent at once, never after an interim "100 Continue".
    rawList = curl_slist_append(rawList, "Expect:");
    std::unique_ptr<curl_slist, ListFree> headers(rawList);

    Sink sink{&reply.body, request.maxReplyBytes};
    CURL *c = easy.get();
    curl_easy_setopt(c, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, request.maxRedirects);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, long(request.connectTimeout.count()));
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, long(request.totalTimeout.count()));
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(c, CURLOPT_USERAGENT, request.userAgent.c_str());
    if (!request.referer.empty())
        curl_easy_setopt(c, CURLOPT_REFERER, request.referer.c_str());
    if (request.method == "POST") {
        curl_easy_setopt(c, CURLOPT_POST, 1L);
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, request.body.data());
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request.body.size()));
    } else if (request.method == "HEAD") {
        curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
    } else if (request.method != "GET") {
        curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    }
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, appendBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);

    const CURLcode result = curl_easy_perform(c);
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &reply.status);
    if (result == CURLE_OK) {
        reply.completed = true;
    } else {
        reply.timedOut = result == CURLE_OPERATION_TIMEDOUT;
        reply.error = sink.overflowed ? "the reply is longer than allowed" : curl_easy_strerror(result);
    }
    return reply;
}

} // namespace platform
