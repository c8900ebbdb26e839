#include "JournalFormat.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace transactionjournal {

bool isState(const QString &state)
{
    return state == QLatin1String(Installing) || state == QLatin1String(Committed)
        || state == QLatin1String(Recovering) || state == QLatin1String(Recovered);
}

QByteArray serialize(const QString &state, const QString &installationId,
                     const QVector<JournalEntry> &entries)
{
    QJsonArray array;
    for (const JournalEntry &entry : entries) {
        QJsonObject object;
        object.insert(QStringLiteral("relative_path"), entry.relative_path);
        object.insert(QStringLiteral("had_original"), entry.had_original);
        // Byte counts are decimal strings: JSON numbers lose precision in
        // some readers beyond 2^53.
        object.insert(QStringLiteral("original_size"), QString::number(entry.original_size));
        object.insert(QStringLiteral("original_sha256"), entry.original_sha256);
        object.insert(QStringLiteral("new_size"), QString::number(entry.new_size));
        object.insert(QStringLiteral("new_sha256"), entry.new_sha256);
        array.append(object);
    }
    QJsonObject root;
    root.insert(QStringLiteral("format"), Format);
    root.insert(QStringLiteral("state"), state);
    root.insert(QStringLiteral("installation_id"), installationId);
    root.insert(QStringLiteral("entries"), array);
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

} // namespace transactionjournal
