#include "StandinSiteStore.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonValue>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QUuid>

namespace {

// Only letters, digits, dot, dash and underscore reach the file system.
QString safeFileName(const QString &name)
{
    // For example, "../a b.png" first becomes ".._a_b.png" and then, without its leading dots,
    // "_a_b.png". A name with nothing left becomes "image".
    QString safe = name;
    safe.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9._-]")), QStringLiteral("_"));
    while (safe.startsWith(QLatin1Char('.')))
        safe.remove(0, 1);
    return safe.isEmpty() ? QStringLiteral("image") : safe.left(80);
}

// The number after the highest "item" of the registrations a data folder
// already holds, so that a new start never hands out a number twice.
int itemAfterRecorded(const QString &logPath, int first)
{
    int next = first;
    QFile log(logPath);
    if (!log.open(QIODevice::ReadOnly))
        return next;
    while (!log.atEnd()) {
        const QJsonValue item = QJsonDocument::fromJson(log.readLine()).object().value(QStringLiteral("item"));
        if (item.isDouble())
            next = qMax(next, item.toInt() + 1);
    }
    return next;
}

// The number after the highest "<number>_" prefix of the stored images.
int imageAfterStored(const QString &imagesFolder, int first)
{
    int next = first;
    for (const QString &name : QDir(imagesFolder).entryList(QDir::Files)) {
        bool isNumber = false;
        const int number = name.section(QLatin1Char('_'), 0, 0).toInt(&isNumber);
        if (isNumber)
            next = qMax(next, number + 1);
    }
    return next;
}

} // namespace

StandinSiteStore::StandinSiteStore(const QString &dataDir, const QString &site)
    : site(site), folder(QDir(dataDir).filePath(site))
{
    const QString images = QDir(folder).filePath(QStringLiteral("images"));
    QDir().mkpath(images);
    nextItem = itemAfterRecorded(registrationLogPath(), nextItem);
    nextImage = imageAfterStored(images, nextImage);
}

QString StandinSiteStore::registrationLogPath() const
{
    return QDir(folder).filePath(QStringLiteral("registrations.jsonl"));
}

std::shared_ptr<StandinSiteStore> makeSiteStore(const QString &dataDir, const QString &site)
{
    return std::make_shared<StandinSiteStore>(dataDir, site);
}

QByteArray StandinSiteStore::openSession()
{
    const QByteArray session = QUuid::createUuid().toByteArray(QUuid::WithoutBraces);
    QMutexLocker lock(&mutex);
    sessions.insert(session);
    return session;
}

bool StandinSiteStore::signedIn(const fakehttp::Request &request, const QByteArray &cookieName)
{
    QMutexLocker lock(&mutex);
    for (const auto &cookie : request.cookies()) {
        if (cookie.first == cookieName && sessions.contains(cookie.second))
            return true;
    }
    return false;
}

int StandinSiteStore::recordRegistration(QJsonObject record)
{
    QMutexLocker lock(&mutex);
    const int item = nextItem++;
    record.insert(QStringLiteral("item"), item);
    QFile log(registrationLogPath());
    if (log.open(QIODevice::WriteOnly | QIODevice::Append))
        log.write(QJsonDocument(record).toJson(QJsonDocument::Compact) + '\n');
    return item;
}

QString StandinSiteStore::storeImage(const QString &originalName, const QByteArray &content)
{
    QString stored;
    {
        QMutexLocker lock(&mutex);
        // The counter keeps equal names apart: two uploads of "a.png" become "1_a.png" and
        // "2_a.png". The files can therefore be written after the lock is released.
        stored = QStringLiteral("%1_%2").arg(nextImage++).arg(safeFileName(originalName));
    }
    QFile file(QDir(folder).filePath(QStringLiteral("images/") + stored));
    // A short write counts as a failure too.
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        return QString();
    return stored;
}

QString StandinSiteStore::imagePath(const QString &storedName) const
{
    return QStringLiteral("/%1/images/%2").arg(site, storedName);
}

void StandinSiteStore::serveImages(fakehttp::Server &server)
{
    const QByteArray prefix = imagePath(QString()).toUtf8();
    const QString images = QDir(folder).filePath(QStringLiteral("images/"));
    // Captures the two strings rather than the store, so the handler does not depend on the
    // store's lifetime.
    server.route("GET", prefix + '*', [prefix, images](const fakehttp::Request &request) {
        const QString stored = QString::fromUtf8(QByteArray::fromPercentEncoding(request.path.mid(prefix.size())));
        // The check follows percent-decoding, so "..%2Fx" is compared as "../x", differs from its
        // cleaned form "_x" and is not found.
        if (stored.isEmpty() || stored != safeFileName(stored))
            return fakehttp::Reply::notFound();
        QFile file(images + stored);
        if (!file.open(QIODevice::ReadOnly))
            return fakehttp::Reply::notFound();
        return fakehttp::Reply::text(file.readAll(), 200, "application/octet-stream");
    });
}

fakehttp::Reply StandinSiteStore::json(const QJsonObject &object)
{
    return fakehttp::Reply::json(QJsonDocument(object).toJson(QJsonDocument::Compact));
}
