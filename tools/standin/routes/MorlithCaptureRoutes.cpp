// The Morlith services that the capture library reports to: the video-info
// report and the capture report, appended to <data-dir>/morlith/video_info.jsonl
// and capture_reports.jsonl. The editor-image upload that both the capture
// library and the site control use is served with the Morlith site's routes.
#include "StandinRoutes.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>

#include <memory>

namespace {

struct MorlithCaptureState {
    QMutex mutex;
    QString folder;
};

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
    QDir().mkpath(state->folder);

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
