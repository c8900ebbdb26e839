#pragma once
// Stands in for the ActiveX container widget that hosts a site's upload
// client. setControl() creates the client: it starts the program registered
// for the class id in the ClientClassStore, once, and keeps it running.
// dynamicCall() writes the call to the client's standard input as one JSON
// line and returns at once:
//   {"method":"UpLoad","signature":"UpLoad(const QString&,...)","arguments":[...]}
// The arguments carry pass values, so they never appear on a command line.
// When the host is destroyed, or the application's main event loop ends, it
// closes the client's input; the client finishes what it was given and ends
// on its own (it owns its transfers). A later call starts a client again.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>
#include <QWidget>

#include "ClientClassStore.h"

class QSocketNotifier;

class UploadClientHost : public QWidget {
    Q_OBJECT
public:
    explicit UploadClientHost(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~UploadClientHost() override;

    // Creates the client registered for classId (ignoring letter case):
    // its program must exist and really start. On failure the host is left
    // empty and the reason is logged.
    bool setControl(const QString &classId);
    // The loaded class id, empty when none.
    QString control() const;
    bool isNull() const;
    // Lets the running client go (its input is closed) and empties the host.
    void clear();

    // Calls a method of the loaded client: "Name(type,...)" with up to eight
    // arguments (as many as the signature lists; all valid ones when it lists
    // none). Never waits for the client: the line is handed over at once (or
    // kept until the client reads again). A client that has ended is started
    // again for the call. Returns an invalid QVariant; does nothing when no
    // client is loaded.
    QVariant dynamicCall(const char *function,
                         const QVariant &var1 = QVariant(), const QVariant &var2 = QVariant(),
                         const QVariant &var3 = QVariant(), const QVariant &var4 = QVariant(),
                         const QVariant &var5 = QVariant(), const QVariant &var6 = QVariant(),
                         const QVariant &var7 = QVariant(), const QVariant &var8 = QVariant());
    QVariant dynamicCall(const char *function, QList<QVariant> &vars);

    // The call as the client receives it (without the line feed).
    static QByteArray callLine(const QString &function, const QList<QVariant> &arguments);

    // Where setControl() looks the class id up (default: the user's store).
    void setClassStore(const ClientClassStore &store);

    // True while the client program runs and reads its input.
    bool isClientRunning() const;

signals:
    // The client could not be started again, or it ended (or stopped
    // reading) while the host still held it, as the container reports a
    // failing control.
    void exception(int code, const QString &source, const QString &description, const QString &help);

private:
    bool startClient();
    void flushPending();
    bool clientHasEnded();
    void onClientReadable();
    void clientGone(const QString &reason);
    void releaseClient();

    ClientClassStore store;
    ClientRegistration loaded;
    bool hasControl = false;
    int inputFd = -1;            // our end of the client's standard input
    QByteArray pending;          // call lines the client has not taken yet
    QSocketNotifier *readNotifier = nullptr;
    QSocketNotifier *writeNotifier = nullptr;
};
