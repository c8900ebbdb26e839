#include "Updater.h"

#include "FailureNotifier.h"
#include "FileOps.h"
#include "Fingerprint.h"
#include "InstallId.h"
#include "InstanceLock.h"
#include "PathSafety.h"
#include "UpdaterNames.h"
#include "UpdaterUi.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QNetworkReply>
#include <QProgressBar>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QTimer>

// The application icon, compiled into the updater's library (whose resources
// must be registered by name, outside any namespace).
static QIcon applicationIcon()
{
    Q_INIT_RESOURCE(updater);
    return QIcon(QStringLiteral(":/updater/project.ico"));
}

// In milliseconds: a transfer may stall for 60 seconds before Qt aborts it.
int Updater::transferTimeoutMs = 60000;
QString Updater::installDirOverride;

Updater::Updater(int mode, QStringList forwardedArguments, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
                  | Qt::CustomizeWindowHint),
      mode(mode), forwardedArguments(std::move(forwardedArguments)), ui(new UpdaterUi),
      settings(QStringLiteral("Tarvex"), QStringLiteral("yomdar")),
      installDir(installDirOverride.isEmpty() ? QCoreApplication::applicationDirPath()
                                              : installDirOverride)
{
    resolvedFolders = std::make_unique<ResolvedFolderScope>(installDir);
    ui->setupUi(this);
    setWindowTitle(QStringLiteral("Tarvex Updater"));
    setWindowIcon(applicationIcon());
    ui->updateProgress->setRange(0, 0);
    ui->updateProgress->setValue(0);
    ui->updateLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setStyleSheet(QStringLiteral(
        "* { background-color: #2d2d30; color: white; }"
        "QDialog { border: 2px solid #0079cb; }"
        "QProgressBar { border: 1px solid #666; text-align: center; }"
        "QProgressBar::chunk { background-color: #0079cb; }"));

    const QString installId = installIdFor(installDir);
    if (!acquireSingleInstance(installId)) {
        qInfo().noquote() << QStringLiteral("다른 Updater 인스턴스가 실행 중입니다.");
        ui->updateLabel->setText(QStringLiteral("이미 업데이트 중입니다"));
        allowClose = true;
        QTimer::singleShot(0, this, &QDialog::close);
        return;
    }
#ifdef UPDATER_TEST_HOOKS
    // Only the instance that works on the installation follows a fault plan;
    // it applies from the first file-system step, recovery, on.
    FileOps::armFromInstallation(installDir);
#endif

    const QString backupRoot = QDir(installDir).filePath(QLatin1String(updaternames::BackupRoot));
    if (!recoverPendingSessions(backupRoot)) {
        failed = true;
        QTimer::singleShot(0, this, [this, backupRoot] {
            failUpdate(QStringLiteral("이전 업데이트를 안전하게 복구하지 못했습니다. 백업을 보존했으며 "
                                      "프로그램을 실행하지 않습니다.\n%1")
                           .arg(backupRoot));
        });
        return;
    }

    sessionDir = QDir(backupRoot).filePath(QStringLiteral("session-%1-%2")
                                               .arg(QCoreApplication::applicationPid())
                                               .arg(QRandomGenerator::global()->generate()));
    build = settings.value(QStringLiteral("update_version"), 0).toInt();

    const QString forcePass = settings.value(QStringLiteral("force_pass"), QStringLiteral("NO")).toString();
    if (forcePass.compare(QLatin1String("YES"), Qt::CaseInsensitive) == 0)
        QTimer::singleShot(0, this, &Updater::restartCaller);
    else
        QTimer::singleShot(0, this, &Updater::requestVersion);
}

Updater::~Updater()
{
    FileOps::flushPendingSyncs();
    if (currentReply) {
        // abort() emits finished at once; nothing of this dialog may react.
        QNetworkReply *reply = currentReply;
        currentReply = nullptr;
        reply->disconnect(this);
        reply->abort();
    }
    if (saveFile)
        saveFile->cancelWriting();
    discardStagedFiles();
    delete md5;
    md5 = nullptr;
    delete saveFile;
    saveFile = nullptr;
    delete ui;
}

// Takes the exit for a failed version or manifest check, after which the caller can start again.
// The restart is queued, so the reply handler or parser that reported the failure returns first.
void Updater::failCheck(const QString &message)
{
    failed = true;
    qWarning().noquote() << message;
    ui->updateLabel->setText(QStringLiteral("업데이트 확인 실패"));
    QTimer::singleShot(0, this, &Updater::restartCaller);
}

void Updater::failUpdate(const QString &message)
{
    // What the run changed is on disk before the box waits for the user.
    FileOps::flushPendingSyncs();
    qCritical().noquote() << message;
    ui->updateLabel->setText(QStringLiteral("업데이트 실패"));
    failurenotifier::critical(this, QStringLiteral("업데이트 실패"), message);
    allowClose = true;
    close();
}

bool Updater::isInsideInstallDir(const QString &path) const
{
    return isInsideFolder(installDir, path);
}

bool Updater::removeTreeSafely(const QString &folder) const
{
    // The leading :: names the free function; without it the lookup would stop at this member,
    // which takes one argument.
    return ::removeTreeSafely(installDir, folder);
}

void Updater::keyPressEvent(QKeyEvent *event)
{
    // Escape must not reject the dialog: every key is dropped.
    event->ignore();
}

// Also governs the program's own close() calls: while allowClose is false they have no effect.
void Updater::closeEvent(QCloseEvent *event)
{
    if (allowClose)
        QDialog::closeEvent(event);
    else
        event->ignore();
}
