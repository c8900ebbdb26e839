#pragma once
// File and manifest helpers shared by the updater tests: digests, whole-file
// reads and writes, and the update server's manifest document.

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace fixture {

inline QString md5Of(const QByteArray &data)
{
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex());
}

// The file's bytes, or "<missing>" when it cannot be read.
inline QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Writes the whole file, creating its folders.
inline void writeFile(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(data);
}

// The manifest document with these "fileinfo" entries.
inline QByteArray manifest(const QJsonArray &entries)
{
    return QJsonDocument(QJsonObject{{"fileinfo", entries}}).toJson(QJsonDocument::Compact);
}

} // namespace fixture
