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
    // The recorded calls, in order.
    QList<QJsonObject> calls() const;

private:
    QTemporaryDir folder;
};
