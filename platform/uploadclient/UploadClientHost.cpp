#include "UploadClientHost.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QLoggingCategory>
#include <QProcess>

namespace {
Q_LOGGING_CATEGORY(uploadClientLog, "uploadclient")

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
}

UploadClientHost::~UploadClientHost() = default;

bool UploadClientHost::setControl(const QString &classId)
{
    clear();
    ClientRegistration registration;
    if (!store.find(classId, &registration)) {
        qCWarning(uploadClientLog) << "no upload client registered for" << classId;
        return false;
    }
    const QFileInfo program(registration.program);
    if (!program.isAbsolute() || !program.isFile() || !program.isExecutable()) {
        qCWarning(uploadClientLog) << "upload client program missing:" << registration.program;
        return false;
    }
    loaded = registration;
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
    hasControl = false;
    loaded = ClientRegistration();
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

    // Not a child of the host: a client that outlives the wait must not be
    // killed with it.
    auto *process = new QProcess;
    process->setProgram(loaded.program);
    process->setArguments(loaded.arguments);
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    QObject::connect(process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished),
                     process, &QObject::deleteLater);
    process->start();
    if (!process->waitForStarted(timeoutMs)) {
        qCWarning(uploadClientLog) << "upload client did not start:" << process->errorString();
        delete process;
        return QVariant();
    }
    process->write(callLine(signature, vars) + '\n');
    process->closeWriteChannel();
    if (!process->waitForFinished(timeoutMs)) {
        qCWarning(uploadClientLog) << "upload client still busy with" << methodName(signature)
                                   << "after" << timeoutMs << "ms";
        return QVariant();
    }
    if (process->exitStatus() != QProcess::NormalExit || process->exitCode() != 0)
        qCWarning(uploadClientLog) << "upload client ended with" << process->exitCode()
                                   << "after" << methodName(signature);
    delete process;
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

int UploadClientHost::callTimeoutMs() const
{
    return timeoutMs;
}

void UploadClientHost::setCallTimeoutMs(int milliseconds)
{
    timeoutMs = qMax(1, milliseconds);
}

void UploadClientHost::setClassStore(const ClientClassStore &classStore)
{
    store = classStore;
}
