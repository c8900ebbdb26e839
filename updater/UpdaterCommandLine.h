#pragma once
// The updater's command line: "/WEB" (the upload handler, its arguments
// forwarded), "/APP" (the uploader) or anything else (no restart).

#include <QStringList>

struct UpdaterCommandLine {
    int mode = 0; // 0: no restart, 1: uploader, 2: upload handler
    QStringList forwardedArguments;
};

// `arguments` are the arguments after the program path.
UpdaterCommandLine parseUpdaterCommandLine(const QStringList &arguments);
