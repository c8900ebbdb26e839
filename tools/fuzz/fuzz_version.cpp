// The version document as the update server sends it: parsed, then read for
// the build number of both channels.
#include "ManifestFormat.h"

#include <QJsonObject>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    QJsonObject document;
    QString error;
    if (!parseJsonObject(bytes, &document, &error)) {
        if (error.isEmpty())
            __builtin_trap(); // every refusal carries its message
        return 0;
    }
    for (const bool beta : {false, true}) {
        int build = -1;
        if (readBuildNumber(document, beta, &build, &error) && (build < 0 || build > 2147483647))
            __builtin_trap();
    }
    return 0;
}
