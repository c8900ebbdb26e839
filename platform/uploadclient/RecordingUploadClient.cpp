// A stand-in upload client that records the calls it receives.
//
//   recording-upload-client --register <classId> [--log <file>]
//       registers this program for the class id in the user's client store;
//       its calls will be recorded into <file>.
//   recording-upload-client [--log <file>]
//       reads calls from standard input, one JSON line each, until the end
//       of its input, and appends each one, compacted, as one line to
//       <file> (created 0600: the calls carry pass values).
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
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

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

// The log holds the pass values of the calls: it is the user's alone, and
// a folder made for it too.
bool openPrivateLog(const QString &logPath, QFile &log)
{
    const QString folder = QFileInfo(logPath).absolutePath();
    if (!QFileInfo::exists(folder) && QDir().mkpath(folder))
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const int fd = ::open(QFile::encodeName(logPath).constData(),
                          O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        QTextStream(stderr) << "cannot open " << logPath << ": " << std::strerror(errno) << '\n';
        return false;
    }
    ::fchmod(fd, 0600); // a log left by an older run
    return log.open(fd, QIODevice::WriteOnly | QIODevice::Append, QFileDevice::AutoCloseHandle);
}

// Calls arrive one line each, as long as the host keeps the input open;
// the end of the input ends the client.
int recordCalls(const QString &logPath)
{
    QFile log;
    if (!openPrivateLog(logPath, log))
        return 1;
    int status = 0;
    std::string text;
    while (std::getline(std::cin, text)) {
        const QByteArray line = QByteArray::fromStdString(text).trimmed();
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
