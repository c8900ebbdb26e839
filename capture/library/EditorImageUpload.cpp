/*
 * Sends one image file as a form upload over plain HTTP and returns the reply text without double
 * bars. The image type is settled first, then the endpoint, so an unsuitable file or host ends the
 * call before a connection is set up. Failures show up only as an empty reply.
 */
#include "EditorImageUpload.h"

#include "Diagnostics.h"
#include "HttpUpload.h"
#include "LibraryConfig.h"

#include <algorithm>
#include <cctype>
#include <exception>

namespace capture {

// A name without a dot is taken whole, so "png" gives "images/png", while "/a.b/c" yields "b/c"
// and is refused.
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
    // Searching on from the same place also catches bars that move together: "a||||b" becomes
    // "ab", while "a|||b" keeps one bar.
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
        upload.Send();
        reply = upload.Reciever().Body();
    } catch (const std::exception &e) {
        // Standard exceptions end here as a note, so one failed image does not stop a caller's
        // loop over many.
        ReportNote(e.what());
    }
    return RemoveDoubleBars(reply);
}

} // namespace capture
