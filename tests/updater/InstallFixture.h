#pragma once
// A temporary installation folder with an updater dialog bound to it, for
// in-process tests of the install, rollback and recovery steps.

#include "FailureNotifier.h"
#include "FileOps.h"
#include "ImplementationConfig.h"
#include "InstallId.h"
#include "InstanceLock.h"
#include "JournalFormat.h"
#include "Updater.h"
#include "UpdaterNames.h"
#include "UpdaterTestSupport.h"

#include <QCryptographicHash>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace fixture {

struct Installation {
    QTemporaryDir folder;
    std::unique_ptr<Updater> updater;

    // `templatePath` as for QTemporaryDir; empty: the temporary folder.
    explicit Installation(const QString &templatePath = QString())
        : folder(templatePath.isEmpty() ? QDir::tempPath() + QStringLiteral("/updater-install-XXXXXX") : templatePath)
    {
        // Nothing may leave this machine: a request would go to a closed port.
        ImplementationConfig::instance().setValue("hosts/update", "http://127.0.0.1:9");
        Updater::installDirOverride = folder.path();
        FileOps::setFaultPlan(FileOps::FaultKind::None, 0);
        FileOps::setTracePath(QString());
        messages().clear();
    }
    ~Installation()
    {
        updater.reset();
        releaseSingleInstance();
        FileOps::setFaultPlan(FileOps::FaultKind::None, 0);
        FileOps::setTracePath(QString());
    }

    QString path(const QString &relative = QString()) const
    {
        return relative.isEmpty() ? QDir::cleanPath(folder.path()) : QDir::cleanPath(folder.filePath(relative));
    }
    QString backupRoot() const { return path(".tarvex-updater-backup"); }

    // A fresh dialog: runs start-up recovery like every start does.
    Updater &start(int mode = 0)
    {
        updater.reset();
        releaseSingleInstance();
        updater = std::make_unique<Updater>(0, QStringList());
        if (!updater->failed) {
            // Let the run's own chain end at once (its request goes to a
            // closed port, mode 0 restarts nothing), so that a test drives
            // the steps alone.
            QElapsedTimer timer;
            timer.start();
            while (!updater->failed && timer.elapsed() < 10000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QCoreApplication::processEvents();
            updater->failed = false;
        }
        updater->mode = mode;
        updater->allowClose = false;
        return *updater;
    }

    // Puts `content` into a staging file of the running session and records
    // it as a verified download for `relative`.
    void stage(const QString &relative, const QByteArray &content, bool run = false)
    {
        const int position = updater->stagedFiles.size() + 1;
        const QString staging = QDir(updater->sessionDir)
                                    .filePath(QStringLiteral("downloads/%1-%2.download").arg(position).arg(md5(content)));
        writeFile(staging, content);
        QDir().mkpath(QFileInfo(path(relative)).absolutePath()); // the download phase makes target folders
        ManifestEntry entry;
        entry.filename = QFileInfo(relative).fileName();
        entry.target = path(relative);
        entry.checksum = md5(content);
        entry.size = content.size();
        entry.run = run;
        updater->stagedFiles.append(StagedFile(entry, staging));
    }

    // Every file below the installation (the backup root left out), with
    // its content.
    QMap<QString, QByteArray> snapshot() const
    {
        QMap<QString, QByteArray> files;
        snapshotFolder(path(), &files);
        return files;
    }

private:
    void snapshotFolder(const QString &dir, QMap<QString, QByteArray> *files) const
    {
        const QFileInfoList entries =
            QDir(dir).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        for (const QFileInfo &info : entries) {
            if (info.fileName() == QLatin1String(updaternames::BackupRoot))
                continue;
            if (info.isDir())
                snapshotFolder(info.absoluteFilePath(), files);
            else
                files->insert(QDir(path()).relativeFilePath(info.absoluteFilePath()), readFile(info.absoluteFilePath()));
        }
    }
};

// One entry of a hand-made journal.
inline JournalEntry journalEntry(const QString &relative, const QByteArray *oldContent, const QByteArray &newContent)
{
    JournalEntry entry;
    entry.relative_path = relative;
    entry.had_original = oldContent != nullptr;
    if (oldContent) {
        entry.original_size = oldContent->size();
        entry.original_sha256 = sha256(*oldContent);
    }
    entry.new_size = newContent.size();
    entry.new_sha256 = sha256(newContent);
    return entry;
}

} // namespace fixture
