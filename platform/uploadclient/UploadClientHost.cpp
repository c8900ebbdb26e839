#include "UploadClientHost.h"

#include "ClientSpawn.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QLoggingCategory>
#include <QPointer>
#include <QSocketNotifier>

#include <cerrno>
#include <sys/socket.h>

namespace {
Q_LOGGING_CATEGORY(uploadClientLog, "uploadclient")

// The error code the container reports for a control that failed.
constexpr int ClientFailed = -1;

// "UpLoad(const QString&, int)" lists two parameters; "UpLoad()" and
// "UpLoad" none. -1 when the signature has no parameter list.
int parameterCount(const QString &function)
{
    const int open = function.indexOf(QLatin1Char('('));
    const int close = function.lastIndexOf(QLatin1Char(')'));
    if (open < 0 || close < open)
        return -1;
    const QString list = function.mid(open + 1, close - open - 1).trimmed();
    return list.isEmpty() ? 0 : list.count(QLatin1Char(',')) + 1;
}

QString methodName(const QString &function)
{
    const int open = function.indexOf(QLatin1Char('('));
    return (open < 0 ? function : function.left(open)).trimmed();
}
} // namespace

UploadClientHost::UploadClientHost(QWidget *parent, Qt::WindowFlags flags)
    : QWidget(parent, flags)
{
    // A host that lives until the process ends (the uploader keeps its
    // control for good) is never destroyed: at exit the kernel would close
    // the client's input and drop the calls still queued here. The end of the
    // main event loop lets the client go the way the destructor does.
    if (QCoreApplication *application = QCoreApplication::instance())
        connect(application, &QCoreApplication::aboutToQuit, this, &UploadClientHost::releaseClient);
}

UploadClientHost::~UploadClientHost()
{
    releaseClient();
}

bool UploadClientHost::setControl(const QString &classId)
{
    clear();
    ClientRegistration registration;
    if (!store.find(classId, &registration)) {
        qCWarning(uploadClientLog).noquote()
            << QStringLiteral("no upload client registered for %1 in %2; register one with: "
                              "recording-upload-client --register %1 --log <file>")
                   .arg(classId, store.filePath());
        return false;
    }
    const QFileInfo program(registration.program);
    if (!program.isAbsolute() || !program.isFile() || !program.isExecutable()) {
        qCWarning(uploadClientLog) << "upload client program missing:" << registration.program;
        return false;
    }
    loaded = registration;
    if (!startClient()) {
        loaded = ClientRegistration();
        return false;
    }
    hasControl = true;
    return true;
}

QString UploadClientHost::control() const
{
    return hasControl ? loaded.classId : QString();
}

bool UploadClientHost::isNull() const
{
    return !hasControl;
}

void UploadClientHost::clear()
{
    releaseClient();
    hasControl = false;
    loaded = ClientRegistration();
}

bool UploadClientHost::isClientRunning() const
{
    return inputFd >= 0;
}

bool UploadClientHost::startClient()
{
    QString error;
    inputFd = uploadclient::spawnClient(loaded.program, loaded.arguments, &error);
    if (inputFd < 0) {
        qCWarning(uploadClientLog) << "upload client did not start:" << loaded.program << error;
        return false;
    }
    readNotifier = new QSocketNotifier(inputFd, QSocketNotifier::Read, this);
    connect(readNotifier, &QSocketNotifier::activated, this, &UploadClientHost::onClientReadable);
    writeNotifier = new QSocketNotifier(inputFd, QSocketNotifier::Write, this);
    writeNotifier->setEnabled(false);
    connect(writeNotifier, &QSocketNotifier::activated, this, &UploadClientHost::flushPending);
    return true;
}

// Hands as much of the pending lines to the client as its input takes now;
// the rest waits for the write notifier.
void UploadClientHost::flushPending()
{
    while (inputFd >= 0 && !pending.isEmpty()) {
        const ssize_t n = ::send(inputFd, pending.constData(), size_t(pending.size()),
                                 MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            pending.remove(0, int(n));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            break;
        } else {
            clientGone(QStringLiteral("the upload client no longer reads its calls"));
            return;
        }
    }
    if (writeNotifier)
        writeNotifier->setEnabled(!pending.isEmpty());
}

// True when the client's end of its input is closed: it has ended, whether
// or not the read notifier has said so yet. Anything it writes back on its
// input is not part of the protocol and is dropped.
bool UploadClientHost::clientHasEnded()
{
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::recv(inputFd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n > 0 || (n < 0 && errno == EINTR))
            continue;
        return !(n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK));
    }
}

void UploadClientHost::onClientReadable()
{
    if (clientHasEnded())
        clientGone(QStringLiteral("the upload client has ended"));
}

void UploadClientHost::clientGone(const QString &reason)
{
    if (!pending.isEmpty())
        qCWarning(uploadClientLog) << reason << "before it took" << pending.count('\n') << "call(s)";
    else
        qCWarning(uploadClientLog) << reason;
    pending.clear();
    releaseClient();
    emit exception(ClientFailed, loaded.program, reason, QString());
}

void UploadClientHost::releaseClient()
{
    delete readNotifier;
    readNotifier = nullptr;
    delete writeNotifier;
    writeNotifier = nullptr;
    if (inputFd >= 0) {
        // One more try without waiting; what is left then goes on without us.
        while (!pending.isEmpty()) {
            const ssize_t n = ::send(inputFd, pending.constData(), size_t(pending.size()),
                                     MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0)
                pending.remove(0, int(n));
            else if (n < 0 && errno == EINTR)
                continue;
            else
                break;
        }
        uploadclient::releaseClientInput(inputFd, pending);
        inputFd = -1;
    }
    pending.clear();
}

QVariant UploadClientHost::dynamicCall(const char *function, const QVariant &var1,
                                       const QVariant &var2, const QVariant &var3,
                                       const QVariant &var4, const QVariant &var5,
                                       const QVariant &var6, const QVariant &var7,
                                       const QVariant &var8)
{
    const QList<QVariant> all{var1, var2, var3, var4, var5, var6, var7, var8};
    const int declared = parameterCount(QString::fromLatin1(function));
    QList<QVariant> arguments;
    if (declared >= 0) {
        arguments = all.mid(0, qMin(declared, all.size()));
    } else {
        for (const QVariant &value : all)
            if (value.isValid())
                arguments.append(value);
    }
    return dynamicCall(function, arguments);
}

QVariant UploadClientHost::dynamicCall(const char *function, QList<QVariant> &vars)
{
    if (!hasControl)
        return QVariant();
    const QString signature = QString::fromLatin1(function);
    // A client that ended since the event loop last ran has not been noticed
    // yet: notice it now, so that this call goes to a new client instead of
    // failing on the old one's closed input.
    if (inputFd >= 0 && clientHasEnded()) {
        const QPointer<UploadClientHost> alive(this);
        clientGone(QStringLiteral("the upload client has ended"));
        if (!alive)
            return QVariant();
    }
    if (inputFd < 0) {
        qCInfo(uploadClientLog) << "starting the upload client again for" << methodName(signature);
        if (!startClient()) {
            emit exception(ClientFailed, loaded.program,
                           QStringLiteral("the upload client did not start"), QString());
            return QVariant();
        }
    }
    pending += callLine(signature, vars) + '\n';
    flushPending();
    return QVariant();
}

QByteArray UploadClientHost::callLine(const QString &function, const QList<QVariant> &arguments)
{
    QJsonArray values;
    for (const QVariant &argument : arguments)
        values.append(QJsonValue::fromVariant(argument));
    const QJsonObject call{{QStringLiteral("method"), methodName(function)},
                           {QStringLiteral("signature"), function},
                           {QStringLiteral("arguments"), values}};
    return QJsonDocument(call).toJson(QJsonDocument::Compact);
}

void UploadClientHost::setClassStore(const ClientClassStore &classStore)
{
    store = classStore;
}
