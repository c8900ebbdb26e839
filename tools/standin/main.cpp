// The local stand-in site: serves the sites' endpoints with a demo account
// on 127.0.0.1, so the system runs end to end without the real sites.
#include "HostsConfigWriter.h"
#include "SignalWatcher.h"
#include "StandinRoutes.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QTextStream>

#include <cstdio>

namespace {

// Opens a fresh stream for each line and flushes it, so a line reaches a pipe or a log file at
// once rather than waiting in a buffer.
void logLine(const QString &line)
{
    QTextStream out(stdout);
    out << QDateTime::currentDateTime().toString(QStringLiteral("HH:mm:ss.zzz")) << ' ' << line << '\n';
    out.flush();
}

// Method, path and outcome only: queries and bodies may carry passwords.
QString describe(const fakehttp::Request &request, const fakehttp::Reply &reply)
{
    // A request that is left unanswered has no outcome to report, so its status and size are not
    // printed.
    const QString outcome = reply.neverAnswer
        ? QStringLiteral("(no answer)")
        : QStringLiteral("%1 (%2 bytes)").arg(reply.status).arg(reply.body.size());
    return QStringLiteral("%1 %2 -> %3")
        .arg(QString::fromLatin1(request.method), QString::fromLatin1(request.path), outcome);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("standin-site"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Local stand-in for the sites and the update server."));
    parser.addHelpOption();
    const QCommandLineOption portOption(QStringLiteral("port"),
        QStringLiteral("Port on 127.0.0.1 (0 picks a free one)."), QStringLiteral("N"), QStringLiteral("8123"));
    const QCommandLineOption configOption(QStringLiteral("write-config"),
        QStringLiteral("Point every [hosts] key of this config.ini at the stand-in."), QStringLiteral("path"));
    const QCommandLineOption dataOption(QStringLiteral("data-dir"),
        QStringLiteral("Folder for uploaded files."), QStringLiteral("dir"),
        QDir::temp().filePath(QStringLiteral("standin-site")));
    parser.addOptions({portOption, configOption, dataOption});
    parser.process(app);

    bool portOk = false;
    const uint port = parser.value(portOption).toUInt(&portOk);
    // Both tests are needed: toUInt() rejects "abc" and "-1", but accepts 70000, which the quint16
    // cast below would turn into port 4464.
    if (!portOk || port > 65535) {
        std::fprintf(stderr, "standin-site: bad port: %s\n", qPrintable(parser.value(portOption)));
        return 2;
    }

    StandinContext context;
    // Made absolute here so that the routes build their paths independently of the working
    // directory.
    context.dataDir = QDir(parser.value(dataOption)).absolutePath();
    // mkpath() also succeeds when the folder already exists, so a restart on the same data passes.
    if (!QDir().mkpath(context.dataDir)) {
        std::fprintf(stderr, "standin-site: cannot create %s\n", qPrintable(context.dataDir));
        return 1;
    }

    SignalWatcher signalWatcher;
    fakehttp::Server server;
    // Set before start(), so the first request to arrive is logged too.
    server.setRequestObserver([](const fakehttp::Request &request, const fakehttp::Reply &reply) {
        logLine(describe(request, reply));
    });
    if (!server.start(quint16(port))) {
        std::fprintf(stderr, "standin-site: cannot listen on 127.0.0.1:%u\n", port);
        return 1;
    }
    // The log is not the place for recorded requests: keep memory flat.
    server.setLimits(256, 512LL * 1024 * 1024, 30000, 1);
    // The origin is read only after start(), because with port 0 the real port is not known
    // earlier. It has to be filled in before the routes are registered: the Morlith routes copy
    // the context and build image addresses from it, so a later change would not reach them.
    context.origin = server.origin();
    registerStandinRoutes(server, context);

    // Written only once the server listens, so a failed start leaves the config untouched and the
    // hosts get the port actually in use. A failure here ends the program instead of serving a
    // site that the config does not point to.
    if (parser.isSet(configOption)) {
        QString error;
        if (!writeHostsConfig(parser.value(configOption), context.origin, knownHostKeys(), &error)) {
            std::fprintf(stderr, "standin-site: %s\n", qPrintable(error));
            return 1;
        }
        logLine(QStringLiteral("wrote %1").arg(QDir(parser.value(configOption)).absolutePath()));
    }
    logLine(QStringLiteral("listening on %1 (route sets: %2; data in %3)")
                .arg(context.origin, standinRouteSetNames().join(QStringLiteral(", ")), context.dataDir));

    // Blocks until the event loop is told to quit; the server is stopped while the application
    // object still exists.
    const int result = app.exec();
    server.stop();
    logLine(QStringLiteral("stopped"));
    return result;
}
