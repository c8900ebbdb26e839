#pragma once
// The recording upload client registered in a test's own class store, and
// the calls it has written to its log.

#include "ClientClassStore.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QTemporaryDir>

class RecordingClientFixture {
public:
    RecordingClientFixture();
    bool isValid() const { return folder.isValid(); }

    static QString clientProgram();
    ClientClassStore store() const;
    QString logPath() const;
    // Registers the recording client for the class id in store().
    bool registerClient(const QString &classId) const;
    // Registers /bin/sh running `script`, with $CLIENT (the recording
    // client), $LOG (logPath()) and $STARTS (a file the script may count its
    // starts in) set.
    bool registerShellClient(const QString &classId, const QString &script) const;
    // Lines in the $STARTS file.
    int starts() const;
    // The recorded calls, in order.
    QList<QJsonObject> calls() const;

private:
    QString startsPath() const;
    QTemporaryDir folder;
};
