// The Morlith services that the capture library reports to: the editor-image
// upload, the video-info report and the capture report. Uploaded images are
// kept under <data-dir>/morlith/images, reports are appended to
// <data-dir>/morlith/video_info.jsonl and capture_reports.jsonl.
#include "StandinRoutes.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QMutex>
#include <QMutexLocker>

#include <memory>

namespace {

struct MorlithCaptureState {
    QMutex mutex;
    QString folder;
    int nextImage = 1;
};

// The capture library reads every reply of the image service as chunked.
fakehttp::Reply chunkedText(const QByteArray &text)
{
    fakehttp::Reply reply = fakehttp::Reply::text(text);
    reply.chunked = true;
    return reply;
}

void appendLine(MorlithCaptureState &state, const QString &log, const QByteArray &line)
{
    QMutexLocker lock(&state.mutex);
    QFile file(QDir(state.folder).filePath(log));
    if (file.open(QIODevice::WriteOnly | QIODevice::Append))
        file.write(line.endsWith('\n') ? line : line + '\n');
}

} // namespace

STANDIN_ROUTES(morlithCaptureServices)
{
    auto state = std::make_shared<MorlithCaptureState>();
    state->folder = QDir(context.dataDir).filePath(QStringLiteral("morlith"));
    QDir().mkpath(QDir(state->folder).filePath(QStringLiteral("images")));
    const QString origin = context.origin;

    // Reply: "<address>^<stored name>^<w>x<h>x<w>x<h>".
    server.route("POST", "/editor/insert_imageNew.php", [=](const fakehttp::Request &request) {
        fakehttp::MultipartPart image;
        for (const fakehttp::MultipartPart &part : request.multipartParts())
            if (part.name == "AttachFile")
                image = part;
        QBuffer buffer(&image.body);
        buffer.open(QIODevice::ReadOnly);
        const QSize size = QImageReader(&buffer).size();
        if (image.body.isEmpty() || !size.isValid())
            return chunkedText(QByteArray());
        QString stored;
        {
            QMutexLocker lock(&state->mutex);
            stored = QStringLiteral("%1.jpg").arg(state->nextImage++);
        }
        QFile file(QDir(state->folder).filePath(QStringLiteral("images/") + stored));
        if (!file.open(QIODevice::WriteOnly) || file.write(image.body) != image.body.size())
            return chunkedText(QByteArray());
        const QByteArray dimensions = QByteArray::number(size.width()) + 'x' + QByteArray::number(size.height());
        return chunkedText((origin + QStringLiteral("/morlith/images/") + stored).toUtf8() + '^' +
                           stored.toUtf8() + '^' + dimensions + 'x' + dimensions);
    });

    server.route("GET", "/morlith/images/*", [=](const fakehttp::Request &request) {
        const QByteArray name = request.path.mid(int(qstrlen("/morlith/images/")));
        bool number = false;
        name.left(name.size() - 4).toInt(&number);
        if (!number || !name.endsWith(".jpg"))
            return fakehttp::Reply::notFound();
        QFile file(QDir(state->folder).filePath(QStringLiteral("images/") + QString::fromLatin1(name)));
        if (!file.open(QIODevice::ReadOnly))
            return fakehttp::Reply::notFound();
        return fakehttp::Reply::text(file.readAll(), 200, "image/jpeg");
    });

    server.route("POST", "/rqdv/video_info.php", [=](const fakehttp::Request &request) {
        const QString json = request.formValue(QStringLiteral("json")).trimmed();
        if (json.isEmpty())
            return fakehttp::Reply::text("fail");
        appendLine(*state, QStringLiteral("video_info.jsonl"), json.toUtf8());
        return fakehttp::Reply::text("OK");
    });

    // The report's body is "json=" and the JSON text as it is, not form-encoded.
    server.route("POST", "/rqdv/capture.php", [=](const fakehttp::Request &request) {
        if (!request.body.startsWith("json="))
            return fakehttp::Reply::text("fail");
        appendLine(*state, QStringLiteral("capture_reports.jsonl"), request.body.mid(5).trimmed());
        return fakehttp::Reply::text("ok");
    });
}
