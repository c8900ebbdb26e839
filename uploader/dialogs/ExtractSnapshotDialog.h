#pragma once
// The small modal busy dialog that takes still frames from the videos of one
// content item: a pool thread runs the capture tool once per video and moves
// the single frames into the run's output folder; back on the GUI thread the
// frames are uploaded through the site control and their HTML fragments are
// kept in htmlList for the opener.

#include "ContentData.h"

#include <QDialog>
#include <QFuture>
#include <QFutureWatcher>
#include <QMutex>
#include <QSharedPointer>
#include <QStringList>
#include <QVector>

class IKxControl;
class QLabel;
class QMovie;
class QGridLayout;

class ExtractSnapshotDialog : public QDialog {
    Q_OBJECT
public:
    // `count`: frames to take from each video.
    ExtractSnapshotDialog(QSharedPointer<CONTENT_DATA> content, int count,
                          QWidget *parent = nullptr);
    // Waits for a worker that is still running.
    ~ExtractSnapshotDialog() override;

    // The site control that uploads the frames, given by the opener; with
    // none, nothing is uploaded and every frame gives an empty fragment.
    void setSiteControl(QSharedPointer<IKxControl> control);

    // The capture tool started for every video: the uploader's folder's
    // "Pelkin" when empty. For tests and tools.
    static void setToolProgram(const QString &program);
    static QString toolProgram();
    // How long one tool run may take before it is killed (30 000 ms).
    static void setToolTimeoutMs(int milliseconds);
    static int toolTimeoutMs();
    static constexpr int DefaultToolTimeoutMs = 30000;

    // Result: one fragment per captured frame, in the order the frames were
    // moved; read after exec() returned.
    QStringList htmlList;

public slots:
    void onSnapshotFinished();
    // Refused while frames are being captured or uploaded: the worker reads
    // this dialog until its end.
    void reject() override;
    // Starts the worker, then runs the dialog until the frames are uploaded.
    int exec() override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void captureWorker();
    void captureVideo(const QString &videoPath, const QString &outputFolder,
                      const QString &tempFolder);
    void moveFrames(const QString &outputFolder, const QString &tempFolder);

    QGridLayout *gridLayout = nullptr;
    QLabel *loadingLabel = nullptr;
    QMovie *movie = nullptr;
    int snapCount = 0;
    QString shotFolder;
    QString stempFolder;
    QSharedPointer<CONTENT_DATA> content;
    QSharedPointer<IKxControl> siteControl;
    QFuture<void> future;
    QFutureWatcher<void> watcher;
    // Held by the worker for its whole run. The GUI thread reads framePaths
    // only in onSnapshotFinished, which the watcher's finished signal calls
    // after the worker has ended: that signal is the hand-over.
    QMutex mutex;
    QVector<QString> framePaths;
    bool busy = false;

    static bool foldersPrepared;
};
