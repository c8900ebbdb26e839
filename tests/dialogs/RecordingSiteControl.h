#pragma once
// A site control for the dialog and upload-view tests: records the image
// uploads and registrations it is asked for and answers them from a script.

#include "ContentData.h"
#include "IKxControl.h"

#include <QElapsedTimer>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <functional>

class RecordingSiteControl : public QObject, public IKxControl {
    Q_OBJECT
    Q_INTERFACES(IKxControl)
public:
    bool initUploadControl() override { return true; }
    bool login(const QString &, const QString &, QString &, QString &) override { return true; }
    QString siteName() override { return QStringLiteral("Recording"); }
    QString siteUrl() override { return QStringLiteral("http://127.0.0.1/"); }
    void addUploadFile(const QString &, const QFileInfo &) override {}

    // "<img n>" for the n-th upload (from 1); empty for the paths in failingImages.
    QString uploadImage(const QString &imagePath) override
    {
        uploads << imagePath;
        if (failingImages.contains(imagePath))
            return QString();
        return QStringLiteral("<img %1>").arg(uploads.size());
    }

    // Accepts unless the title is in refusedTitles; runs duringRequest first
    // (a request waits in a local event loop, so events arrive meanwhile).
    bool registerContent(QSharedPointer<CONTENT_DATA> content) override
    {
        ++activeRequests;
        maxActiveRequests = qMax(maxActiveRequests, activeRequests);
        registered << content->title;
        bodies << content->body;
        registerTimes << (clock.isValid() ? clock.elapsed() : 0);
        if (duringRequest)
            duringRequest(content);
        --activeRequests;
        return !refusedTitles.contains(content->title);
    }

    QStringList uploads;
    QSet<QString> failingImages;
    QStringList registered;
    QStringList bodies;
    QList<qint64> registerTimes;
    QSet<QString> refusedTitles;
    std::function<void(QSharedPointer<CONTENT_DATA>)> duringRequest;
    QElapsedTimer clock;
    int activeRequests = 0;
    int maxActiveRequests = 0;
};
