/*
 * Converts the transaction journal between JournalEntry values and compact JSON. serialize writes
 * what it is given, while parse judges the header first and then each entry in turn, and the first
 * breach ends it. Target and backup paths are not stored: parse rebuilds them from the relative
 * path, the installation folder and the session folder, so a journal cannot name absolute places
 * of its own.
 */
#include "JournalFormat.h"

#include "ManifestFormat.h"
#include "PathSafety.h"
#include "UpdaterNames.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>

namespace transactionjournal {
namespace {

bool isSha256Hex(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^[0-9a-fA-F]{64}$"));
    return pattern.match(text).hasMatch();
}

} // namespace

bool isState(const QString &state)
{
    return state == QLatin1String(Installing) || state == QLatin1String(Committed)
        || state == QLatin1String(Recovering) || state == QLatin1String(Recovered);
}

// staging_path, checksum and manifest_size are not written, and parse does not set them, so an
// entry read back carries only the old and new sizes and SHA-256 values as its proof.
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

// Only Ok makes the outputs usable: after BadEntry, entries may hold the records read before the
// bad one, while state is still untouched.
ParseResult parse(const QByteArray &data, const QString &installationId, const QString &installDir,
                  const QString &sessionFolder, QString *state, QVector<JournalEntry> *entries)
{
    if (!state || !entries)
        return ParseResult::Corrupt;
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(data, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return ParseResult::Corrupt;
    const QJsonObject root = document.object();
    const QJsonValue format = root.value(QStringLiteral("format"));
    const QJsonValue list = root.value(QStringLiteral("entries"));
    const QJsonValue stateValue = root.value(QStringLiteral("state"));
    const QJsonValue id = root.value(QStringLiteral("installation_id"));
    const QJsonArray array = list.toArray();
    // A missing key gives an undefined value that fails its type test, so absent and mistyped
    // fields end alike. An empty list is refused too, just as writeJournal refuses to write one.
    if (!format.isDouble() || format.toDouble() != Format || !id.isString() || id.toString() != installationId
        || !list.isArray() || array.isEmpty() || array.size() > MaxEntries || !stateValue.isString()
        || !isState(stateValue.toString()))
        return ParseResult::BadHeader;

    entries->clear();
    QSet<QString> seen;
    const QString originals = QDir(sessionFolder).filePath(QLatin1String(updaternames::Originals));
    for (const QJsonValue &value : array) {
        if (!value.isObject())
            return ParseResult::BadEntry;
        const QJsonObject object = value.toObject();
        const QJsonValue hadOriginal = object.value(QStringLiteral("had_original"));
        if (!hadOriginal.isBool())
            return ParseResult::BadEntry;
        JournalEntry entry;
        entry.had_original = hadOriginal.toBool();
        if (!normalizeRelativePath(object.value(QStringLiteral("relative_path")).toString(), &entry.relative_path))
            return ParseResult::BadEntry;
        // original_size may be -1 here; whether that fits is decided below, together with
        // had_original.
        if (!jsonToInt64(object.value(QStringLiteral("original_size")), &entry.original_size)
            || !jsonToInt64(object.value(QStringLiteral("new_size")), &entry.new_size) || entry.new_size < 0)
            return ParseResult::BadEntry;
        // The same folding as in buildJournal, so "A.txt" and "a.TXT" count as duplicates and the
        // second ends the parse.
        const QString key = QDir::toNativeSeparators(entry.relative_path).toCaseFolded();
        if (seen.contains(key))
            return ParseResult::BadEntry;
        seen.insert(key);
        entry.target = QDir::cleanPath(installDir + QLatin1Char('/') + entry.relative_path);
        entry.backup = QDir::cleanPath(originals + QLatin1Char('/') + entry.relative_path);
        entry.original_sha256 = object.value(QStringLiteral("original_sha256")).toString().toLower();
        // toString gives an empty string for a missing or non-string value, and isSha256Hex then
        // refuses the entry.
        entry.new_sha256 = object.value(QStringLiteral("new_sha256")).toString().toLower();
        if (!isInsideFolder(installDir, entry.target) || !isInsideFolder(installDir, entry.backup)
            || !isSha256Hex(entry.new_sha256))
            return ParseResult::BadEntry;
        // An entry has one of two shapes: with an original, a size of 0 or more and a 64-digit
        // hash; without one, exactly -1 and no hash. So had_original false with size 0 is refused,
        // although an empty original file of size 0 is valid.
        if (entry.had_original ? (entry.original_size < 0 || !isSha256Hex(entry.original_sha256))
                               : (entry.original_size != -1 || !entry.original_sha256.isEmpty()))
            return ParseResult::BadEntry;
        entries->append(entry);
    }
    *state = stateValue.toString();
    return ParseResult::Ok;
}

} // namespace transactionjournal
