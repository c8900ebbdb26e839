/*
 * Sends a critical message to a modal box or, under UPDATER_TEST_HOOKS, to the one process-wide
 * recorder that both setters replace and critical() checks first.
 */
#include "FailureNotifier.h"

#include <QMessageBox>

#ifdef UPDATER_TEST_HOOKS
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#endif

namespace failurenotifier {

#ifdef UPDATER_TEST_HOOKS
namespace {
Recorder g_recorder;
}

void setRecorder(Recorder recorder)
{
    g_recorder = std::move(recorder);
}

void setRecordFile(const QString &path)
{
    if (path.isEmpty()) {
        g_recorder = nullptr;
        return;
    }
    g_recorder = [path](const QString &title, const QString &text) {
        // Reopened for each message in append mode, so earlier lines stay; if opening fails, the
        // message is dropped and no box appears either.
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
            return;
        const QJsonObject line{{QStringLiteral("title"), title}, {QStringLiteral("text"), text}};
        file.write(QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n');
    };
}
#endif

void critical(QWidget *parent, const QString &title, const QString &text)
{
#ifdef UPDATER_TEST_HOOKS
    // An empty std::function tests false, as at start or after setRecordFile(QString()), and
    // control falls through to the box.
    if (g_recorder) {
        g_recorder(title, text);
        return;
    }
#endif
    // The text names files and programs from the update server: plain text.
    QMessageBox box(QMessageBox::Critical, title, text, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

} // namespace failurenotifier
