#pragma once
// The updater's dialog. One instance performs one update run: single-instance
// guard, recovery of unfinished sessions, version document, manifest,
// verified downloads into a staging folder, journalled install, post-update
// programs, the recorded build and the restart of the caller. Every step is a
// member running on the GUI thread, chained by zero-delay single shots and by
// the signals of the one reply in flight.
//
// The steps are public so that in-process tests can drive single steps on a
// temporary installation folder.

#include "Fingerprint.h"
#include "UpdateRecords.h"

#include <QDialog>
#include <QHash>
#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVector>

#include <memory>

class QCloseEvent;
class QJsonObject;
class QKeyEvent;
class QNetworkReply;
class QSaveFile;
class ResolvedFolderScope;
class UpdaterUi;

class Updater : public QDialog {
    Q_OBJECT

public:
    Updater(int mode, QStringList forwardedArguments, QWidget *parent = nullptr);
    ~Updater() override;

    // Transfer timeout of every request; tests shorten it.
    static int transferTimeoutMs;
    // In-process tests run the updater on a temporary installation folder;
    // empty means the program's own folder.
    static QString installDirOverride;

    // The two failure exits.
    void failCheck(const QString &message);  // restarts the caller
    void failUpdate(const QString &message); // fatal box, restarts nothing

    // Version document and manifest.
    QNetworkRequest makeRequest(const QUrl &url) const;
    void requestVersion();
    void onVersionReply(QNetworkReply *reply);
    void parseVersion(const QByteArray &data);
    void requestManifest();
    void onManifestReply(QNetworkReply *reply);
    void parseManifest(const QByteArray &data);
    bool parseEntry(const QJsonObject &object, ManifestEntry *entry, QString *error) const;

    // Download and staging.
    void processNextEntry();
    void startDownload(const ManifestEntry &entry);
    void onDownloadReadyRead(QNetworkReply *reply);
    void onDownloadFinished(QNetworkReply *reply);
    void onEntryDone(bool ok);
    void endPreparationPhase();
    void discardStagedFiles();

    // Folders made for new files, recorded before they are made, and their
    // removal after a rollback (those left empty).
    bool makeTargetFolder(const QString &folder);
    void removeCreatedFolders();
    QString createdFoldersRecord() const;

    // Path safety bound to the installation folder.
    bool isInsideInstallDir(const QString &path) const;
    bool removeTreeSafely(const QString &folder) const;

    // Transaction journal, install and rollback.
    bool installStagedFiles();
    bool buildJournal();
    bool writeJournal(const QString &state);
    bool verifyStagedFile(const JournalEntry &entry) const;
    bool installFile(const JournalEntry &entry);
    bool rollbackApplied();
    void cleanupSession();
    // A new file that must not stay at its target goes to "discarded".
    bool moveNewFileAside(const QString &target, const QString &relativePath);
    // Renames a proven session below the backup root with the finished
    // prefix (UpdaterNames.h).
    bool setAsideSession();

    // Recovery of unfinished sessions.
    bool recoverPendingSessions(const QString &backupRoot);
    bool recoverSession(const QString &sessionFolder);

    // Post-update programs and restart of the caller.
    void finishUpdate();
    bool runPostUpdatePrograms();
    QString hookRunKey(const ManifestEntry &entry) const;
    void restartCaller();

    int mode;
    QStringList forwardedArguments;
    UpdaterUi *ui;
    QNetworkAccessManager network;
    QSettings settings;
    QNetworkReply *currentReply = nullptr;
    QJsonArray manifestEntries;
    int nextIndex = 0;
    int build = 0;
    bool failed = false;
    QString installDir;
    QString sessionDir;
    QString stagingPath;
    QUrl baseUrl;
    ManifestEntry currentEntry;
    QVector<StagedFile> stagedFiles;
    QVector<AppliedFile> appliedFiles;
    QVector<JournalEntry> journal;
    QVector<ManifestEntry> hooks;
    QStringList createdFolders; // relative to installDir, parents first
    QSaveFile *saveFile = nullptr;
    fingerprint::RunningDigest *md5 = nullptr; // running MD5 of the download
    qint64 bytesReceived = 0;
    bool aborted = false;
    bool allowClose = false;
    // MD5 reads of installed files started ahead, by manifest index.
    QHash<int, fingerprint::PendingFile> installedAhead;
    // Folders of the installation proven inside it during this run.
    std::unique_ptr<ResolvedFolderScope> resolvedFolders;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    // Reads a finished version or manifest reply and lets it go. Only the
    // awaited reply goes on: its body to `parse` on success, otherwise the
    // check fails with `failureText` (%1 = the reply's error text).
    // Starts the MD5 reads of the installed files of the next entries.
    void readInstalledFilesAhead();
    // Writes what the download reply holds to the staging file and hands it
    // to the running MD5; held back while the MD5 worker is far behind,
    // unless the reply has finished.
    void readDownload(QNetworkReply *reply, bool finished);

    void takeCheckReply(QNetworkReply *reply, void (Updater::*parse)(const QByteArray &),
                        const QString &failureText);
};
