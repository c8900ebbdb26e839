// The manifest as the update server sends it: the document, then every entry
// validated for an installation folder. An accepted entry must name a target
// inside the installation, below no internal folder of the updater.
#include "ManifestFormat.h"
#include "PathSafety.h"
#include "UpdaterNames.h"

#include <QDir>
#include <QJsonObject>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

namespace {
QTemporaryDir *installation = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    installation = new QTemporaryDir();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    QJsonArray entries;
    QString error;
    if (!parseManifestDocument(bytes, &entries, &error))
        return 0;
    const QString root = QDir::cleanPath(installation->path());
    for (const QJsonValue &value : entries) {
        if (!value.isObject())
            continue;
        ManifestEntry entry;
        if (!parseManifestEntry(value.toObject(), root, &entry, &error)) {
            if (error.isEmpty())
                __builtin_trap();
            continue;
        }
        const QString relative = QDir(root).relativeFilePath(entry.target);
        if (!entry.target.startsWith(root + QLatin1Char('/')) || relative == QLatin1String("..")
            || relative.startsWith(QLatin1String("../"))
            || relative.section(QLatin1Char('/'), 0, 0).compare(QLatin1String(updaternames::BackupRoot),
                                                                Qt::CaseInsensitive) == 0
            || relative.compare(QLatin1String(updaternames::FaultPlan), Qt::CaseInsensitive) == 0
            || entry.checksum.size() != 32 || (!entry.run && entry.runwait) || entry.size < -1)
            __builtin_trap();
    }
    return 0;
}
