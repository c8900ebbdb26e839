// The end of an update run: install, post-update programs once per build,
// the recorded build, clean-up and the restart of the caller.

#include "Updater.h"

#include "DeliverableNames.h"
#include "FailureNotifier.h"
#include "ProgramStart.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QFileInfo>

// The order carries the guarantee: files first, then the programs, then the build number, then the
// run marks. The number is stored only when all before it succeeded.
void Updater::finishUpdate()
{
    if (!installStagedFiles()) {
        failed = true;
        failUpdate(QStringLiteral("업데이트 파일 교체 또는 복구 중 오류가 발생했습니다. 안전을 위해 프로그램을 실행하지 않습니다."));
        // Leaves before cleanupSession, so the session folder with its backups is not cleared away
        // by this run.
        return;
    }
    if (!runPostUpdatePrograms())
        failed = true;
    if (!failed) {
        settings.setValue(QStringLiteral("update_version"), build);
        // sync() writes the value out now, so the status read next covers this write.
        settings.sync();
        if (settings.status() != QSettings::NoError) {
            qWarning().noquote() << QStringLiteral("업데이트 버전 설정을 저장하지 못했습니다.");
            failed = true;
        }
    }
    if (!failed) {
        // Removes the whole group of this build's marks. They must outlast the write of the build
        // number: if that fails, the next attempt still knows which programs have run.
        settings.remove(QStringLiteral("updater_hook_runs/%1").arg(build));
        settings.sync();
    }
    cleanupSession();
    if (failed)
        failUpdate(QStringLiteral("업데이트 후 작업을 완료하지 못했습니다. 다시 실행해 주세요."));
    else
        restartCaller();
}

bool Updater::runPostUpdatePrograms()
{
    bool result = true;
    // A failed program does not stop the loop; the others still run, and the result only remembers
    // that one failed.
    for (const ManifestEntry &entry : qAsConst(hooks)) {
        const QString key = hookRunKey(entry);
        if (settings.value(key, false).toBool())
            continue;
        int exitCode = 0;
        if (shellExecuteProgram(entry.target, entry.runarg, entry.runwait, true,
                                entry.runwait ? &exitCode : nullptr)) {
            // Marked right after each program, so an interruption does not lose the marks of
            // earlier ones. Without waiting, a successful start already counts as done.
            settings.setValue(key, true);
            settings.sync();
            if (settings.status() != QSettings::NoError) {
                qWarning().noquote() << QStringLiteral("실행 완료 상태를 저장하지 못했습니다: %1").arg(entry.target);
                result = false;
            }
        } else {
            qWarning().noquote()
                << QStringLiteral("업데이트 후 실행 실패: %1 (종료 코드 %2)").arg(entry.target).arg(exitCode);
            result = false;
        }
    }
    return result;
}

QString Updater::hookRunKey(const ManifestEntry &entry) const
{
    // The separator keeps fields apart: "a" + "bc" and "ab" + "c" give different texts. A new
    // checksum or argument gives a new key, so the program runs again.
    const QString text = QStringList{entry.target, entry.checksum, entry.runarg,
                                     entry.runwait ? QStringLiteral("wait") : QStringLiteral("nowait")}
                             .join(QChar(0x1F));
    // Hashed because slashes in the target path would act as group separators in a QSettings key.
    const QString hash = QString::fromLatin1(
        QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
    return QStringLiteral("updater_hook_runs/%1/%2").arg(build).arg(hash);
}

void Updater::restartCaller()
{
    if (mode == 0) {
        allowClose = true;
        close();
        return;
    }
    const bool handler = mode == 2;
    const QString program =
        QDir(installDir).filePath(QLatin1String(handler ? deliverable::Handler : deliverable::Uploader));
    const QStringList arguments =
        handler ? forwardedArguments : QStringList{QStringLiteral("version"), QString::number(build)};
    bool started = false;
    if (QFileInfo(program).isFile())
        // The handler too returns at the signed-in user's rights: root is
        // another user here, with none of the user's upload-client
        // registration or settings, and the link it carries was chosen by a
        // web page. Without a signed-in user both keep the updater's rights.
        started = startUnelevated(program, arguments);
    if (!started) {
        const QString rights = handler ? QStringLiteral("현재 권한으로") : QStringLiteral("일반 권한으로");
        const QString message = QStringLiteral("프로그램을 %1 실행하지 못했습니다:\n%2").arg(rights, program);
        qWarning().noquote() << message;
        failurenotifier::critical(this, QStringLiteral("프로그램 실행 실패"), message);
    }
    allowClose = true;
    close();
}
