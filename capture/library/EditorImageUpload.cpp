/*
 * Sends one image with two form fields over plain HTTP and returns the text of the reply. The type
 * comes from the file name first, so an unsupported suffix ends the call before the configuration
 * is read. The answer then passes a check of its status and completeness, and only an accepted
 * body is returned. Standard exceptions end as a note and an empty result.
 */
#include "EditorImageUpload.h"

#include "Diagnostics.h"
#include "HttpUpload.h"
#include "LibraryConfig.h"

#include <algorithm>
#include <cctype>
#include <exception>

namespace capture {
namespace {

// True, with a diagnostic line, when answer is no complete reply of success.
bool RefusedOrCut(const CHttpReciever &answer)
{
    const std::string &code = answer.StatusCode();
    // With exactly three digits, comparing the code as text orders it as a number would.
    const bool statusRead = code.size() == 3 && std::all_of(code.begin(), code.end(), [](unsigned char c) {
                                return std::isdigit(c) != 0;
                            });
    // Any code below 400 passes, a redirect included, as long as the body is complete.
    if (statusRead && code < "400" && answer.Complete())
        return false;
    std::string note = "Upload: the image service's reply is ";
    if (!statusRead)
        note += "not an HTTP reply";
    else if (code >= "400")
        note += "the error status " + code;
    else
        note += answer.Overflowed() ? "beyond the bounds of a reply" : "cut short or malformed";
    ReportNote((note + "; reply: " + ReplyExcerpt(answer.Body())).c_str());
    return true;
}

} // namespace

std::string EditorImageType(const std::string &imagePath)
{
    const auto dot = imagePath.rfind('.');
    std::string suffix = dot == std::string::npos ? imagePath : imagePath.substr(dot + 1);
    std::transform(suffix.begin(), suffix.end(), suffix.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    if (suffix == "jpg" || suffix == "jpeg" || suffix == "png" || suffix == "gif")
        return "images/" + suffix;
    return {};
}

std::string RemoveDoubleBars(std::string text)
{
    // A bar just before the match would have matched earlier, so the search can resume at the cut:
    // "a|||b" becomes "a|b", and "a||||b" becomes "ab".
    for (auto found = text.find("||"); found != std::string::npos; found = text.find("||", found))
        text.erase(found, 2);
    return text;
}

std::string UploadEditorImage(const std::string &imagePath)
{
    std::string reply;
    try {
        const std::string type = EditorImageType(imagePath);
        if (type.empty())
            return reply;
        const LibraryConfig &config = LibraryConfig::instance();
        const HostAndPort endpoint = config.plainHttpEndpoint(kMorlithImageHost);
        if (!endpoint.plainHttp) {
            ReportNote("Upload: the image host is not a plain HTTP origin; nothing sent");
            return reply;
        }
        CHttpUpload upload;
        upload.SetHost(endpoint.host);
        upload.SetPort(endpoint.port);
        upload.SetPath(kEditorImagePath);
        upload.SetTimeouts(config.connectTimeout(), config.transferTimeout());
        upload.AddField("image_type", type);
        upload.AddField("act", "ok");
        upload.AddFile("AttachFile", imagePath);
        upload.SetSendHeaders(true);
        if (!upload.Send())
            return reply;
        const CHttpReciever &answer = upload.Reciever();
        if (!RefusedOrCut(answer))
            reply = answer.Body();
    } catch (const std::exception &e) {
        ReportNote(e.what());
    }
    // A reply of nothing but "||" also ends up empty, which vktMorlithImageUpload reports as
    // false.
    return RemoveDoubleBars(reply);
}

} // namespace capture
