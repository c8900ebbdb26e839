#pragma once
// Stands in for the ActiveX container widget that hosts a site's upload
// client. setControl() "creates" the client when a program is registered for
// the class id in the ClientClassStore; dynamicCall() starts that program and
// writes the call to its standard input as one JSON line:
//   {"method":"UpLoad","signature":"UpLoad(const QString&,...)","arguments":[...]}
// The arguments carry pass values, so they never appear on a command line.

#include <QList>
#include <QString>
#include <QVariant>
#include <QWidget>

#include "ClientClassStore.h"

class UploadClientHost : public QWidget {
    Q_OBJECT
public:
    explicit UploadClientHost(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~UploadClientHost() override;

    // Loads the client registered for classId (ignoring letter case) whose
    // program exists and is executable. On failure the host is left empty.
    bool setControl(const QString &classId);
    // The loaded class id, empty when none.
    QString control() const;
    bool isNull() const;
    void clear();

    // Calls a method of the loaded client: "Name(type,...)" with up to eight
    // arguments (as many as the signature lists; all valid ones when it lists
    // none). Waits for the client program to end, at most callTimeoutMs().
    // Returns an invalid QVariant; does nothing when no client is loaded.
    QVariant dynamicCall(const char *function,
                         const QVariant &var1 = QVariant(), const QVariant &var2 = QVariant(),
                         const QVariant &var3 = QVariant(), const QVariant &var4 = QVariant(),
                         const QVariant &var5 = QVariant(), const QVariant &var6 = QVariant(),
                         const QVariant &var7 = QVariant(), const QVariant &var8 = QVariant());
    QVariant dynamicCall(const char *function, QList<QVariant> &vars);

    // The call as the client receives it (without the line feed).
    static QByteArray callLine(const QString &function, const QList<QVariant> &arguments);

    int callTimeoutMs() const;
    void setCallTimeoutMs(int milliseconds);
    // Where setControl() looks the class id up (default: the user's store).
    void setClassStore(const ClientClassStore &store);

private:
    ClientClassStore store;
    ClientRegistration loaded;
    bool hasControl = false;
    int timeoutMs = 30000;
};
