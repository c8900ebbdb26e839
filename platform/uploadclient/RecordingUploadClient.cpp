// A stand-in upload client that records the calls it receives.
//
//   recording-upload-client --register <classId> [--log <file>]
//       registers this program for the class id in the user's client store;
//       its calls will be recorded into <file>.
//   recording-upload-client [--log <file>]
//       reads calls from standard input, one JSON line each, and appends
//       each one, compacted, as one line to <file>.
//
// Without --log, calls go to GenericDataLocation/Tarvex/upload-calls.log.

#include "ClientClassStore.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QStandardPaths>
#include <QTextStream>
#include <cstdio>

namespace {

QString defaultLogPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
           + QStringLiteral("/Tarvex/upload-calls.log");
}

int registerSelf(const QString &classId, const QString &logPath)
{
    QStringList arguments;
    if (!logPath.isEmpty())
        arguments << QStringLiteral("--log") << QFileInfo(logPath).absoluteFilePath();
    ClientClassStore store;
    if (!store.registerClient(classId, QCoreApplication::applicationFilePath(), arguments)) {
        QTextStream(stderr) << "cannot register " << classId << " in " << store.filePath() << '\n';
        return 1;
    }
    QTextStream(stdout) << "registered " << classId << " in " << store.filePath() << '\n';
    return 0;
}

int recordCalls(const QString &logPath)
{
    QDir().mkpath(QFileInfo(logPath).absolutePath());
    QFile log(logPath);
    if (!log.open(QIODevice::WriteOnly | QIODevice::Append)) {
        QTextStream(stderr) << "cannot open " << logPath << ": " << log.errorString() << '\n';
        return 1;
    }
    QFile input;
    input.open(stdin, QIODevice::ReadOnly);
    int status = 0;
    while (!input.atEnd()) {
        const QByteArray line = input.readLine().trimmed();
        if (line.isEmpty())
            continue;
        const QJsonDocument call = QJsonDocument::fromJson(line);
        if (!call.isObject()) {
            QTextStream(stderr) << "not a call: " << line << '\n';
            status = 2;
            continue;
        }
        log.write(call.toJson(QJsonDocument::Compact) + '\n');
        log.flush();
    }
    return status;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Records upload-client calls."));
    parser.addHelpOption();
    const QCommandLineOption registerOption(QStringLiteral("register"),
                                            QStringLiteral("Register for <classId>."),
                                            QStringLiteral("classId"));
    const QCommandLineOption logOption(QStringLiteral("log"),
                                       QStringLiteral("Record calls into <file>."),
                                       QStringLiteral("file"));
    parser.addOption(registerOption);
    parser.addOption(logOption);
    parser.process(app);

    if (parser.isSet(registerOption))
        return registerSelf(parser.value(registerOption), parser.value(logOption));
    return recordCalls(parser.isSet(logOption) ? parser.value(logOption) : defaultLogPath());
}
