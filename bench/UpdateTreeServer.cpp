// Serves a folder over HTTP on 127.0.0.1 for the updater benchmark: every
// file below it at its relative path. Prints its origin, then serves until
// it is ended.
#include "FakeHttpServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() != 2) {
        std::fprintf(stderr, "usage: update-tree-server <folder>\n");
        return 2;
    }
    const QDir root(QFileInfo(arguments.at(1)).absoluteFilePath());
    fakehttp::Server server;
    server.setLimits(64, 1024 * 1024, 60000, 1);
    QDirIterator it(root.path(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "update-tree-server: cannot read %s\n", qPrintable(file.fileName()));
            return 1;
        }
        const QByteArray path = '/' + root.relativeFilePath(file.fileName()).toUtf8();
        server.route("GET", path, fakehttp::Reply::text(file.readAll(), 200, "application/octet-stream"));
    }
    if (!server.start()) {
        std::fprintf(stderr, "update-tree-server: cannot listen\n");
        return 1;
    }
    std::printf("%s\n", qPrintable(server.origin()));
    std::fflush(stdout);
    return app.exec();
}
