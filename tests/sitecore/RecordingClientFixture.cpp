/*
 * Keeps the class store, the call log and the starts file in one temporary folder, so they vanish
 * with the fixture. Registration puts the log path on the client's command line, and calls() later
 * reads that file as one JSON object per line. Both readers open their file anew each time, so a
 * test can poll them while a client is running.
 */
#include "RecordingClientFixture.h"

#include <QFile>
#include <QJsonDocument>

RecordingClientFixture::RecordingClientFixture() = default;

QString RecordingClientFixture::clientProgram()
{
    return QStringLiteral(TOOLS_DIR "/recording-upload-client");
}

ClientClassStore RecordingClientFixture::store() const
{
    return ClientClassStore(folder.filePath(QStringLiteral("clients.ini")));
}

QString RecordingClientFixture::logPath() const
{
    return folder.filePath(QStringLiteral("calls.log"));
}

bool RecordingClientFixture::registerClient(const QString &classId) const
{
    return store().registerClient(classId, clientProgram(),
                                  {QStringLiteral("--log"), logPath()});
}

bool RecordingClientFixture::registerShellClient(const QString &classId, const QString &script) const
{
    // Single quotes keep blanks and "$" in the paths literal for the shell. The three-argument
    // arg() fills all places in one pass, so a "%1" inside a path is not replaced again.
    const QString prelude = QStringLiteral("CLIENT='%1'; LOG='%2'; STARTS='%3'; ")
                                .arg(clientProgram(), logPath(), startsPath());
    return store().registerClient(classId, QStringLiteral("/bin/sh"),
                                  {QStringLiteral("-c"), prelude + script});
}

QString RecordingClientFixture::startsPath() const
{
    return folder.filePath(QStringLiteral("starts"));
}

int RecordingClientFixture::starts() const
{
    QFile file(startsPath());
    // A missing file counts as no starts, so this can be asked before the script has run.
    return file.open(QIODevice::ReadOnly) ? file.readAll().count('\n') : 0;
}

QList<QJsonObject> RecordingClientFixture::calls() const
{
    QList<QJsonObject> result;
    QFile log(logPath());
    if (!log.open(QIODevice::ReadOnly))
        return result;
    while (!log.atEnd()) {
        const QByteArray line = log.readLine().trimmed();
        if (!line.isEmpty())
            result.append(QJsonDocument::fromJson(line).object());
    }
    return result;
}
