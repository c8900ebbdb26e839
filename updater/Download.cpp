// Download phase: each changed manifest entry is streamed into its own
// staging file with a running MD5 and kept only when size and MD5 match.
// No installed file is replaced here.

#include "Updater.h"

#include "FileOps.h"
#include "Fingerprint.h"
#include "LogText.h"
#include "ManifestFormat.h"
#include "PathSafety.h"
#include "UpdaterNames.h"
#include "UpdaterUi.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QJsonObject>
#include <QLabel>
#include <QNetworkReply>
#include <QProgressBar>
#include <QSaveFile>
#include <QTimer>

namespace {
constexpr qint64 DownloadBufferBytes = 4 * 1024 * 1024;
// Installed files whose MD5 is read ahead on the pool, counted from the
// entry being processed.
constexpr int InstalledReadAhead = 8;
} // namespace

void Updater::readInstalledFilesAhead()
{
    const int end = qMin(manifestEntries.size(), nextIndex - 1 + InstalledReadAhead);
    for (int i = qMax(0, nextIndex - 1); i < end; ++i) {
        if (installedAhead.contains(i))
            continue;
        const QJsonValue value = manifestEntries.at(i);
        ManifestEntry entry;
        QString ignored; // reported when the entry's turn comes
        if (value.isObject() && parseEntry(value.toObject(), &entry, &ignored))
            installedAhead.insert(i, fingerprint::PendingFile(entry.target, fingerprint::Md5));
        else
            installedAhead.insert(i, fingerprint::PendingFile());
    }
}

void Updater::processNextEntry()
{
    if (nextIndex >= manifestEntries.size()) {
        installedAhead.clear();
        finishUpdate();
        return;
    }
    const QJsonValue value = manifestEntries.at(nextIndex);
    ++nextIndex;
    if (!value.isObject()) {
        qWarning().noquote() << QStringLiteral("업데이트 항목이 객체가 아닙니다.");
        endPreparationPhase();
        return;
    }
    ManifestEntry entry;
    QString error;
    if (!parseEntry(value.toObject(), &entry, &error)) {
        qWarning().noquote() << logtext::escaped(error); // it quotes the entry's names
        endPreparationPhase();
        return;
    }
    currentEntry = entry;
    ui->updateLabel->setText(entry.filename);

    readInstalledFilesAhead();
    const fingerprint::PendingFile installed = installedAhead.take(nextIndex - 1);
    const QString installedMd5 = installed.isStarted() && installed.path() == entry.target
        ? installed.result().md5
        : fileMd5Hex(entry.target);
    if (!installedMd5.isEmpty() && installedMd5.compare(entry.checksum, Qt::CaseInsensitive) == 0) {
        ui->updateProgress->setValue(nextIndex);
        QTimer::singleShot(0, this, &Updater::processNextEntry);
        return;
    }

    const QString folder = QFileInfo(entry.target).absolutePath();
    if (!QFileInfo(folder).isDir()) {
        if (!makeTargetFolder(folder)) {
            qWarning().noquote() << QStringLiteral("업데이트 디렉터리를 만들 수 없습니다: %1").arg(folder);
            onEntryDone(false);
            return;
        }
    }
    startDownload(entry);
}

void Updater::startDownload(const ManifestEntry &entry)
{
    const QString stagingFolder = QDir(sessionDir).filePath(QLatin1String(updaternames::Downloads));
    if (sessionDir.isEmpty() || !isInsideInstallDir(stagingFolder) || !FileOps::makePath(stagingFolder)
        || !isInsideInstallDir(stagingFolder)) {
        qWarning().noquote()
            << QStringLiteral("업데이트 staging 디렉터리를 만들 수 없습니다: %1").arg(stagingFolder);
        endPreparationPhase();
        return;
    }

    stagingPath = QDir(stagingFolder)
                      .filePath(QStringLiteral("%1-%2.download").arg(nextIndex).arg(entry.checksum));
    if (!isInsideInstallDir(stagingPath)) {
        qWarning().noquote() << QStringLiteral("안전하지 않은 staging 경로입니다: %1").arg(stagingPath);
        stagingPath.clear();
        endPreparationPhase();
        return;
    }
    if (existsOrLink(stagingPath))
        FileOps::removeFile(stagingPath);

    delete saveFile;
    saveFile = new QSaveFile(stagingPath);
    saveFile->setDirectWriteFallback(false);
    if (!FileOps::openSaveFile(*saveFile)) {
        qWarning().noquote() << QStringLiteral("업데이트 파일을 열 수 없습니다: %1 (%2)")
                                    .arg(stagingPath, saveFile->errorString());
        delete saveFile;
        saveFile = nullptr;
        stagingPath.clear();
        endPreparationPhase();
        return;
    }

    delete md5;
    // The worker that digests the download asks for more once it caught up
    // with a reply whose reading was held back (readDownload).
    md5 = new fingerprint::RunningDigest(fingerprint::Md5, this, [this] {
        if (currentReply)
            onDownloadReadyRead(currentReply);
    });
    bytesReceived = 0;
    aborted = false;

    QNetworkReply *reply = network.get(makeRequest(appendUrlPath(baseUrl, entry.checksum)));
    // A bounded buffer keeps each pass over the received bytes (write and
    // running MD5) short, however fast the data arrives.
    reply->setReadBufferSize(DownloadBufferBytes);
    currentReply = reply;
    connect(reply, &QNetworkReply::readyRead, this, [this, reply] { onDownloadReadyRead(reply); });
    connect(reply, &QNetworkReply::finished, this, [this, reply] { onDownloadFinished(reply); });
}

void Updater::onDownloadReadyRead(QNetworkReply *reply)
{
    readDownload(reply, false);
}

void Updater::readDownload(QNetworkReply *reply, bool finished)
{
    if (!reply || reply != currentReply || !saveFile)
        return;
    // While the MD5 worker is a whole buffer behind, the data waits in the
    // reply's bounded buffer (the server is held back meanwhile); the worker
    // calls again once it caught up. At the end everything left is taken.
    if (!aborted && !finished && md5->isBehindBy(DownloadBufferBytes))
        return;
    const QByteArray data = reply->readAll();
    if (aborted)
        return; // drained and dropped until finished arrives
    // A file whose size the manifest gives ends there: a server that sends
    // more is broken off at once instead of filling the disk.
    if (currentEntry.size != -1 && bytesReceived + data.size() > currentEntry.size) {
        aborted = true;
        qWarning().noquote() << QStringLiteral("파일 크기가 다릅니다: %1 (예상 %2, 수신 %3)")
                                    .arg(currentEntry.filename)
                                    .arg(currentEntry.size)
                                    .arg(bytesReceived + data.size());
        QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
        return;
    }
    qint64 offset = 0;
    while (offset < data.size()) {
        const qint64 written = saveFile->write(data.constData() + offset, data.size() - offset);
        if (written <= 0) {
            aborted = true;
            qWarning().noquote()
                << QStringLiteral("업데이트 파일 쓰기 실패: %1").arg(saveFile->errorString());
            // abort() would emit finished right here, inside this loop and
            // while a caller may still hold the staging state; let the event
            // loop deliver it instead.
            QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
            return;
        }
        md5->addData(offset == 0 && written == data.size() ? data : data.mid(int(offset), int(written)));
        bytesReceived += written;
        offset += written;
    }
}

void Updater::onDownloadFinished(QNetworkReply *reply)
{
    if (!reply)
        return;
    if (reply != currentReply) {
        reply->deleteLater();
        return;
    }
    readDownload(reply, true);
    currentReply = nullptr;

    bool good = isReplyOk(reply) && !aborted;
    const QString errorText = reply->errorString();
    reply->deleteLater();

    bool reportDownloadFailure = !good;
    if (good && currentEntry.size != -1 && currentEntry.size != bytesReceived) {
        qWarning().noquote() << QStringLiteral("파일 크기가 다릅니다: %1 (예상 %2, 수신 %3)")
                                    .arg(currentEntry.filename)
                                    .arg(currentEntry.size)
                                    .arg(bytesReceived);
        good = false;
        reportDownloadFailure = true;
    }
    if (good) {
        const QString received = md5->hexResult();
        if (received.compare(currentEntry.checksum, Qt::CaseInsensitive) != 0) {
            qWarning().noquote() << QStringLiteral("체크섬이 다릅니다: %1").arg(currentEntry.filename);
            saveFile->cancelWriting();
            good = false;
        } else if (!FileOps::commitSaveFile(*saveFile, FileOps::FolderSync::Deferred)) {
            qWarning().noquote() << QStringLiteral("업데이트 staging 저장 실패: %1 (%2)")
                                        .arg(stagingPath, saveFile->errorString());
            good = false;
        }
    }
    if (reportDownloadFailure) {
        qWarning().noquote() << QStringLiteral("파일 다운로드 실패: %1 (%2)")
                                    .arg(currentEntry.filename, errorText);
        saveFile->cancelWriting();
    }

    delete saveFile;
    saveFile = nullptr;
    delete md5;
    md5 = nullptr;

    if (good) {
        stagedFiles.append(StagedFile(currentEntry, stagingPath));
        if (currentEntry.run)
            hooks.append(currentEntry);
    } else if (existsOrLink(stagingPath)) {
        FileOps::removeFile(stagingPath);
    }
    stagingPath.clear();
    onEntryDone(good);
}

void Updater::onEntryDone(bool ok)
{
    if (ok) {
        ui->updateProgress->setValue(nextIndex);
        QTimer::singleShot(0, this, &Updater::processNextEntry);
    } else {
        endPreparationPhase();
    }
}

void Updater::endPreparationPhase()
{
    failed = true;
    installedAhead.clear();
    discardStagedFiles();
    removeCreatedFolders();
    cleanupSession();
    // The fatal box runs its own event loop; open it from an empty call
    // stack rather than from inside a reply's signal.
    QTimer::singleShot(0, this, [this] { failUpdate(QStringLiteral("업데이트 파일을 준비하지 못했습니다.")); });
}

void Updater::discardStagedFiles()
{
    // The file in progress is not in stagedFiles yet, so it is handled on its own.
    if (!stagingPath.isEmpty()) {
        if (existsOrLink(stagingPath))
            FileOps::removeFile(stagingPath);
        stagingPath.clear();
    }
    for (const StagedFile &file : qAsConst(stagedFiles)) {
        if (existsOrLink(file.staging_path))
            FileOps::removeFile(file.staging_path);
    }
    stagedFiles.clear();
}
