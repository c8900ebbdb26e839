#include "InstallDownloadDialog.h"

#include "ImplementationConfig.h"
#include "InstallerFileName.h"
#include "SharedUtilities.h"
#include "TrustVerification.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>

namespace {
const char *const UserAgent = "Mozilla/5.0 (Windows NT 10.0; Win64; x64) TarvexYomdar";
} // namespace

InstallDownloadDialog::InstallDownloadDialog(const QUrl &url, const QString &version, QWidget *parent)
    : QDialog(parent), url(url), version(version)
{
    buildUi();
    placeInScreenCentre();
    installTimer.setSingleShot(true);
    installTimer.setInterval(DefaultInstallDelayMs);
    connect(&installTimer, &QTimer::timeout, this, &InstallDownloadDialog::runInstaller);
    QTimer::singleShot(0, this, &InstallDownloadDialog::startDownload);
}

InstallDownloadDialog::~InstallDownloadDialog()
{
    abortRequest();
    closeFile();
    // downloadFolder removes itself, with any partial file, unless the
    // installer was started from it.
}

void InstallDownloadDialog::placeInScreenCentre()
{
    // Placed before the first show: window managers that place windows
    // themselves (X11) otherwise put the frameless dialog where they like,
    // often the top-left corner.
    adjustSize();
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void InstallDownloadDialog::setProgress(int maximum, int value)
{
    progressBar->setRange(0, maximum);
    progressBar->setValue(value);
    // QProgressBar repaints itself at once, and a repaint inside the card's
    // drop shadow never reaches the screen: only a scheduled update is drawn
    // through the graphics effect.
    progressBar->update();
}

void InstallDownloadDialog::abortRequest()
{
    if (!reply)
        return;
    disconnect(reply, nullptr, this, nullptr);
    reply->abort();
    reply->deleteLater();
    reply = nullptr;
}

void InstallDownloadDialog::closeFile()
{
    if (!file)
        return;
    file->close();
    delete file;
    file = nullptr;
}

void InstallDownloadDialog::removeDownloadedFile()
{
    if (!installerPath.isEmpty())
        QFile::remove(installerPath);
}

bool InstallDownloadDialog::prepareDownloadFolder()
{
    if (downloadFolder && downloadFolder->isValid() && QFileInfo(downloadFolder->path()).isDir())
        return true;
    // QTemporaryDir creates the folder readable by its owner only, under a
    // name nobody can predict. QDir::tempPath() is empty when the configured
    // temporary folder does not exist; the root folder is no fallback.
    const QString tempRoot = QDir::tempPath();
    downloadFolder = std::make_unique<QTemporaryDir>(tempRoot + QStringLiteral("/tarvex-installer-XXXXXX"));
    if (tempRoot.isEmpty() || !downloadFolder->isValid()) {
        qWarning() << "installer download: cannot create a temporary folder:"
                   << downloadFolder->errorString();
        downloadFolder.reset();
        installerPath.clear();
        return false;
    }
    installerPath = QDir(downloadFolder->path()).filePath(installerFileName(url));
    return true;
}

void InstallDownloadDialog::startDownload()
{
    abortRequest();
    closeFile();
    installTimer.stop();

    if (prepareDownloadFolder()) {
        file = new QFile(installerPath, this);
        if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            qWarning() << "installer download: cannot open" << installerPath << file->errorString();
            delete file;
            file = nullptr;
        }
    }
    if (!file) {
        showFailure(QStringLiteral("임시 폴더에 설치 파일을 저장할 수 없습니다.\n다시 시도해 주세요."));
        return;
    }

    busy = true;
    buttonRow->hide();
    titleLabel->setText(QStringLiteral("프로그램 업데이트"));
    setProgress(100, 0);
    statusLabel->setText(QStringLiteral("서버에 연결하는 중..."));

    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setHeader(QNetworkRequest::UserAgentHeader, QByteArray(UserAgent));
    // A server that stops sending ends the download instead of holding the
    // dialog, which cannot be closed while it runs.
    request.setTransferTimeout(transferTimeoutMs);
    reply = networkManager.get(request);
    connect(reply, &QNetworkReply::readyRead, this, &InstallDownloadDialog::onReadyRead);
    connect(reply, &QNetworkReply::downloadProgress, this, &InstallDownloadDialog::onDownloadProgress);
    connect(reply, &QNetworkReply::finished, this, &InstallDownloadDialog::onDownloadFinished);
}

void InstallDownloadDialog::onReadyRead()
{
    if (reply && file)
        file->write(reply->readAll());
}

void InstallDownloadDialog::onDownloadProgress(qint64 bytesReceived, qint64 bytesTotal)
{
    const QString received = formatSize(quint64(qMax<qint64>(bytesReceived, 0)));
    if (bytesTotal <= 0) {
        setProgress(0, 0);
        statusLabel->setText(received + QStringLiteral(" 다운로드 중..."));
        return;
    }
    const qint64 percent = bytesReceived * 100 / bytesTotal;
    setProgress(100, int(percent));
    statusLabel->setText(QStringLiteral("%1 / %2  (%3%)")
                             .arg(received, formatSize(quint64(bytesTotal)), QString::number(percent)));
}

void InstallDownloadDialog::onDownloadFinished()
{
    if (!reply)
        return;
    const QNetworkReply::NetworkError error = reply->error();
    const QString errorText = reply->errorString();
    bool written = true;
    if (file) {
        const QByteArray rest = reply->readAll();
        written = file->write(rest) == rest.size() && file->flush() && file->error() == QFile::NoError;
        closeFile();
    }
    reply->deleteLater();
    reply = nullptr;
    busy = false;

    if (error != QNetworkReply::NoError) {
        qWarning() << "installer download failed:" << errorText;
        removeDownloadedFile();
        showFailure(QStringLiteral("설치 파일을 내려받지 못했습니다.\n네트워크 상태를 확인한 뒤 다시 시도해 주세요."));
        return;
    }

    const QFileInfo info(installerPath);
    const bool complete = written && info.isFile() && info.size() > 0;
    const QString signer = ImplementationConfig::instance().value(QString::fromLatin1(InstallerSignerSetting));
    const platform::TrustResult trust =
        complete ? platform::verifyInstallerTrust(installerPath, signer) : platform::TrustResult::NotSigned;
    if (trust != platform::TrustResult::Trusted) {
        qWarning() << "installer refused:" << (complete ? platform::trustResultName(trust)
                                                         : QStringLiteral("empty or incomplete file"));
        removeDownloadedFile();
        showFailure(QStringLiteral("내려받은 설치 파일이 올바르지 않습니다.\n다시 시도해 주세요."));
        return;
    }

    setProgress(100, 100);
    messageLabel->setText(QStringLiteral("다운로드가 완료되었습니다.\n설치 프로그램을 실행합니다."));
    statusLabel->setText(QStringLiteral("설치를 시작하는 중..."));
    installTimer.start();
}

void InstallDownloadDialog::runInstaller()
{
    // The installer runs from the private folder after this dialog is gone.
    downloadFolder->setAutoRemove(false);
    QFile::setPermissions(installerPath, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    runElevated(QDir::toNativeSeparators(installerPath), QStringLiteral("/AUTO"));
    accept();
}

void InstallDownloadDialog::showFailure(const QString &message)
{
    busy = false;
    setProgress(100, 0);
    titleLabel->setText(QStringLiteral("업데이트 실패"));
    messageLabel->setText(message);
    statusLabel->clear();
    buttonRow->show();
}

void InstallDownloadDialog::done(int result)
{
    // Closing means: do not start the installer. A download still running
    // (the window was closed while busy) ends here with its partial file,
    // and during the pause before the start the start is called off.
    installTimer.stop();
    if (reply) {
        abortRequest();
        closeFile();
        removeDownloadedFile();
        busy = false;
    }
    QDialog::done(result);
}

void InstallDownloadDialog::keyPressEvent(QKeyEvent *event)
{
    if (busy) {
        switch (event->key()) {
        case Qt::Key_Escape:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            event->accept();
            return;
        default:
            break;
        }
    }
    QDialog::keyPressEvent(event);
}
