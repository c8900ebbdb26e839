#pragma once
// The modal dialog that downloads a newer installer, shows the progress,
// checks the installer's signature and starts it elevated with "/AUTO".
// A failed download shows a failure view with retry and close buttons.
//
// The installer is saved in a private temporary folder of its own, so no
// other user can plant a file or link under its name; a partial or refused
// file is removed, and the folder is removed with the dialog unless the
// installer was started from it.

#include <QDialog>
#include <QNetworkAccessManager>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <memory>

class QFile;
class QLabel;
class QNetworkReply;
class QProgressBar;
class QPushButton;
class QTemporaryDir;

class InstallDownloadDialog : public QDialog {
    Q_OBJECT
public:
    // The download starts once the dialog's event loop runs.
    InstallDownloadDialog(const QUrl &url, const QString &version, QWidget *parent = nullptr);
    ~InstallDownloadDialog() override;

    // Where the installer is (or will be) saved; empty until the private
    // folder exists.
    QString filePath() const { return installerPath; }

    // A transfer with no data for this long ends as a failed download.
    static constexpr int DefaultTransferTimeoutMs = 30000;
    void setTransferTimeout(int milliseconds) { transferTimeoutMs = milliseconds; }

    // The pause between a checked download and the installer's start.
    static constexpr int DefaultInstallDelayMs = 700;
    void setInstallDelay(int milliseconds) { installTimer.setInterval(milliseconds); }

    // The implementation setting that names the signer a downloaded
    // installer must carry (64 hexadecimal digits of its Ed25519 key).
    static constexpr const char *InstallerSignerSetting = "security/installer_signer";

    void done(int result) override;

public slots:
    void startDownload();

private slots:
    void onReadyRead();
    void onDownloadProgress(qint64 bytesReceived, qint64 bytesTotal);
    void onDownloadFinished();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void buildUi();
    void placeInScreenCentre();
    void setProgress(int maximum, int value);
    void runInstaller();
    void showFailure(const QString &message);
    bool prepareDownloadFolder();
    void abortRequest();
    void closeFile();
    void removeDownloadedFile();

    QUrl url;
    QString version;
    std::unique_ptr<QTemporaryDir> downloadFolder;
    QString installerPath;
    bool busy = false;
    QNetworkAccessManager networkManager;
    QNetworkReply *reply = nullptr;
    QFile *file = nullptr;
    QTimer installTimer; // the pause between a valid download and the installer's start
    int transferTimeoutMs = DefaultTransferTimeoutMs;

    QLabel *titleLabel = nullptr;
    QLabel *messageLabel = nullptr;
    QProgressBar *progressBar = nullptr;
    QLabel *statusLabel = nullptr;
    QWidget *buttonRow = nullptr;
    QPushButton *retryButton = nullptr;
    QPushButton *closeButton = nullptr;
};
