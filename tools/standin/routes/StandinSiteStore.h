#pragma once
// What the stand-in's site endpoints keep for one site: signed-in sessions,
// a log of registrations and the uploaded images under
// <data-dir>/<site>/, served back at /<site>/images/<name>.

#include "FakeHttpServer.h"

#include <QByteArray>
#include <QJsonObject>
#include <QMutex>
#include <QSet>
#include <QString>
#include <memory>

class StandinSiteStore {
public:
    // `site` is the folder and address name ("quenby", "morlith", ...).
    StandinSiteStore(const QString &dataDir, const QString &site);

    // A new session id, remembered as signed in.
    QByteArray openSession();
    // Whether the request carries a signed-in session in that cookie.
    bool signedIn(const fakehttp::Request &request, const QByteArray &cookieName);

    // Appends one JSON line to registrations.jsonl; returns the item's
    // number (1000, 1001, ..., going on after the highest number the file
    // already holds from an earlier start).
    int recordRegistration(QJsonObject record);

    // Stores an uploaded image as "<number>_<name>", numbered on after the
    // images already stored; returns its stored name, empty on failure.
    QString storeImage(const QString &originalName, const QByteArray &content);
    // Serves GET /<site>/images/* from the stored images.
    void serveImages(fakehttp::Server &server);
    // "/<site>/images/<stored>".
    QString imagePath(const QString &storedName) const;

    static fakehttp::Reply json(const QJsonObject &object);

private:
    QString registrationLogPath() const;

    QMutex mutex;
    QSet<QByteArray> sessions;
    int nextItem = 1000;
    int nextImage = 1;
    QString site;
    QString folder;
};

// One store per site and stand-in start, shared by the site's handlers.
std::shared_ptr<StandinSiteStore> makeSiteStore(const QString &dataDir, const QString &site);
