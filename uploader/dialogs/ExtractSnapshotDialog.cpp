#include "ExtractSnapshotDialog.h"

#include "DeliverableNames.h"
#include "IKxControl.h"
#include "LogText.h"
#include "SharedUtilities.h"
#include "WindowCompositing.h"
#include "ui_ExtractSnapshotDialog.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QMovie>
#include <QMutex>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent>
#include <QtDebug>
#include <atomic>

bool ExtractSnapshotDialog::foldersPrepared = false;

namespace {

QMutex toolSettingsMutex;
QString toolProgramOverride;
std::atomic<int> toolTimeout{ExtractSnapshotDialog::DefaultToolTimeoutMs};

// Prepares one capture parent folder: created when missing, emptied on the
// first dialog of the process.
void prepareFolder(const QString &folder, bool firstDialog)
{
    if (!QFileInfo(folder).isDir())
        QDir().mkpath(folder);
    else if (firstDialog)
        clearFolder(folder);
}

// True when `path` names a regular file (not a link) whose folder lies inside
// `folder` (the folder itself or below it).
bool isRegularFileInside(const QString &path, const QString &folder)
{
    const QFileInfo file(path);
    if (!file.isFile() || file.isSymLink())
        return false;
    const QString parent = QFileInfo(file.absolutePath()).canonicalFilePath();
    const QString root = QFileInfo(folder).canonicalFilePath();
    return !root.isEmpty() && (parent == root || parent.startsWith(root + QLatin1Char('/')));
}

// A file name in `folder` that is not taken yet: `name` itself, else
// "<base> (2).<suffix>", "<base> (3).<suffix>", ...
QString freeFileName(const QDir &folder, const QString &name)
{
    if (!QFileInfo::exists(folder.filePath(name)))
        return name;
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    const QString base = dot > 0 ? name.left(dot) : name;
    const QString suffix = dot > 0 ? name.mid(dot) : QString();
    for (int n = 2;; ++n) {
        const QString candidate = QStringLiteral("%1 (%2)%3").arg(base).arg(n).arg(suffix);
        if (!QFileInfo::exists(folder.filePath(candidate)))
            return candidate;
    }
}

} // namespace

ExtractSnapshotDialog::ExtractSnapshotDialog(QSharedPointer<CONTENT_DATA> content, int count,
                                             QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), snapCount(count),
      content(std::move(content))
{
    // The form's parts are kept in the dialog's members; the Ui object only
    // builds them.
    Ui::ExtractSnapshotDialog form;
    form.setupUi(this);
    gridLayout = form.gridLayout;
    loadingLabel = form.loadingLabel;
    // Without a compositor a translucent window is a black box: the dialog
    // is opaque then.
    platform::setTranslucentBackgroundWhereComposited(this, true);

    movie = new QMovie(QStringLiteral(":/images/ajax-loader.gif"), QByteArray(), loadingLabel);
    loadingLabel->setMovie(movie);
    movie->start();

    const QStringList locations = QStandardPaths::standardLocations(QStandardPaths::DataLocation);
    const QString dataFolder = locations.value(0);
    if (!QFileInfo(dataFolder).isDir())
        QDir().mkpath(dataFolder);
    shotFolder = QStringLiteral("%1/%2").arg(dataFolder, QStringLiteral("shot"));
    prepareFolder(shotFolder, !foldersPrepared);
    stempFolder = QStringLiteral("%1/%2").arg(dataFolder, QStringLiteral("stemp"));
    prepareFolder(stempFolder, !foldersPrepared);

    connect(&watcher, &QFutureWatcher<void>::finished, this,
            &ExtractSnapshotDialog::onSnapshotFinished);
    foldersPrepared = true;
}

ExtractSnapshotDialog::~ExtractSnapshotDialog()
{
    // The worker reads this dialog's members until its very end.
    future.waitForFinished();
    movie->stop();
}

void ExtractSnapshotDialog::setSiteControl(QSharedPointer<IKxControl> control)
{
    siteControl = std::move(control);
}

void ExtractSnapshotDialog::setToolProgram(const QString &program)
{
    QMutexLocker lock(&toolSettingsMutex);
    toolProgramOverride = program;
}

QString ExtractSnapshotDialog::toolProgram()
{
    QMutexLocker lock(&toolSettingsMutex);
    if (!toolProgramOverride.isEmpty())
        return toolProgramOverride;
    return QCoreApplication::applicationDirPath() + QLatin1Char('/')
           + QLatin1String(deliverable::CaptureTool);
}

void ExtractSnapshotDialog::setToolTimeoutMs(int milliseconds)
{
    toolTimeout = milliseconds;
}

int ExtractSnapshotDialog::toolTimeoutMs()
{
    return toolTimeout;
}

int ExtractSnapshotDialog::exec()
{
    busy = true;
    future = QtConcurrent::run(QThreadPool::globalInstance(), [this] { captureWorker(); });
    watcher.setFuture(future);
    return QDialog::exec();
}

void ExtractSnapshotDialog::reject()
{
    if (busy)
        return;
    QDialog::reject();
}

void ExtractSnapshotDialog::closeEvent(QCloseEvent *event)
{
    if (busy) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void ExtractSnapshotDialog::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        event->ignore();
        return;
    }
    QDialog::keyPressEvent(event);
}

void ExtractSnapshotDialog::captureWorker()
{
    QMutexLocker lock(&mutex);
    int run = 0;
    {
        QSettings settings;
        run = settings.value(QStringLiteral("snap_number"), 0).toInt() + 1;
        settings.setValue(QStringLiteral("snap_number"), run);
    }
    const QString outputFolder = QStringLiteral("%1/%2").arg(shotFolder).arg(run);
    const QString tempFolder = QStringLiteral("%1/%2").arg(stempFolder).arg(run);
    QDir().mkpath(tempFolder);
    QDir().mkpath(outputFolder);

    for (const QSharedPointer<FILE_DATA> &file : qAsConst(content->files)) {
        if (file && isVideoFile(file->path))
            captureVideo(file->path, outputFolder, tempFolder);
    }
}

void ExtractSnapshotDialog::captureVideo(const QString &videoPath, const QString &outputFolder,
                                         const QString &tempFolder)
{
    QProcess tool;
    tool.start(toolProgram(),
               {QStringLiteral("1"), QString::number(snapCount), QDir::toNativeSeparators(outputFolder),
                QDir::toNativeSeparators(tempFolder), QDir::toNativeSeparators(videoPath)},
               QIODevice::ReadWrite);
    if (!tool.waitForFinished(toolTimeoutMs())) {
        qWarning().noquote() << "capture tool did not finish:" << tool.program() << logtext::escaped(videoPath)
                             << tool.errorString();
        tool.kill();
        tool.waitForFinished(1000);
        return;
    }
    // The tool prints its paths in the system's file-name encoding.
    const QByteArray output = QFile::decodeName(tool.readAll()).toUtf8();
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(output, &error);
    if (error.error != QJsonParseError::NoError) {
        qWarning().noquote() << "capture tool output is not one JSON document:" << logtext::escaped(videoPath)
                             << error.errorString();
        return;
    }
    const QString image = QDir::fromNativeSeparators(
        document.object().value(QStringLiteral("image")).toString());
    if (image.isEmpty())
        return;
    // Only the contact sheet that this run wrote is removed, never a path
    // the tool's output merely names.
    if (isRegularFileInside(image, outputFolder))
        QFile::remove(image);
    else
        qWarning().noquote() << "capture tool named a contact sheet outside its run folder:"
                             << logtext::escaped(image);
    // A short pause before the frames are taken away, kept from the Windows
    // hand-over, where a file that an ended process wrote could still be
    // held (by a virus scanner, say) for a moment.
    QThread::msleep(100);
    moveFrames(outputFolder, tempFolder);
}

void ExtractSnapshotDialog::moveFrames(const QString &outputFolder, const QString &tempFolder)
{
    const QDir temp(tempFolder);
    if (!temp.exists())
        return;
    const QDir output(outputFolder);
    const QFileInfoList entries = temp.entryInfoList(
        QDir::Files | QDir::Hidden | QDir::System | QDir::AllDirs | QDir::NoDotAndDotDot,
        QDir::DirsFirst | QDir::Name);
    for (const QFileInfo &entry : entries) {
        if (!entry.isFile() || entry.isSymLink())
            continue;
        const QString name = entry.fileName();
        if (!entry.suffix().contains(QLatin1String("jpg"), Qt::CaseInsensitive))
            continue;
        // Frames of an earlier video of this item may carry the same name.
        const QString target = output.filePath(freeFileName(output, name));
        if (QFile::rename(entry.filePath(), target))
            framePaths.append(QDir::fromNativeSeparators(target));
        else
            qWarning().noquote() << "frame not moved:" << entry.filePath() << "->" << target;
    }
}

void ExtractSnapshotDialog::onSnapshotFinished()
{
    if (!framePaths.isEmpty()) {
        for (const QString &path : qAsConst(framePaths))
            htmlList.append(siteControl ? siteControl->uploadImage(path) : QString());
    }
    busy = false;
    accept();
}
