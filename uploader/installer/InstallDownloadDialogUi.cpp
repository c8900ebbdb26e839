// Look of the installer download dialog; its layout is InstallDownloadDialog.ui.

#include "InstallDownloadDialog.h"

#include "WindowCompositing.h"
#include "ui_InstallDownloadDialog.h"

#include <QColor>
#include <QGraphicsDropShadowEffect>
#include <QPushButton>

namespace {

const char *const StyleSheet = R"(
InstallDownloadDialog { background: transparent; }
QFrame#card { background: #FFFFFF; border-radius: 14px; }
/* padding: the application sheet pads the main window's "titleLabel" */
QLabel#titleLabel {
  font-family: "WebSubsetFont", "Noto Sans CJK KR", "Malgun Gothic", serif;
  font-size: 19px; font-weight: bold; color: #272C36; padding: 0px; }
QLabel#messageLabel {
  font-family: "WebSubsetFont", "Noto Sans CJK KR", "Malgun Gothic", serif;
  font-size: 14px; color: #5A6270; }
QLabel#statusLabel {
  font-family: "WebSubsetFont", "Noto Sans CJK KR", "Malgun Gothic", serif;
  font-size: 12px; color: #9AA0AC; }
QProgressBar#progressBar { background: #EDF0F5; border: none; border-radius: 5px; }
QProgressBar#progressBar::chunk { background: #4F7AFA; border-radius: 5px; }
QPushButton#retryButton {
  font-family: "WebSubsetFont", "Noto Sans CJK KR", "Malgun Gothic", serif;
  font-size: 14px; color: #FFFFFF; background: #4F7AFA;
  border: 1px solid transparent; border-radius: 4px; }
QPushButton#retryButton:hover { color: #B7FFFF; }
QPushButton#retryButton:pressed { padding-top: 1px; }
QPushButton#closeButton {
  font-family: "WebSubsetFont", "Noto Sans CJK KR", "Malgun Gothic", serif;
  font-size: 14px; color: #272C36; background: #FFFFFF;
  border: 1px solid #D9D9DB; border-radius: 4px; }
QPushButton#closeButton:hover { border-color: #B5B5C9; }
QPushButton#closeButton:pressed { padding-top: 1px; }
)";

QString startMessage(const QString &version)
{
    if (version.isEmpty())
        return QStringLiteral("최신 설치 파일을 다운로드하고 있습니다.\n완료되면 설치가 자동으로 시작됩니다.");
    return QStringLiteral("최신 설치 버전(%1)을 다운로드하고 있습니다.\n완료되면 설치가 자동으로 시작됩니다.")
        .arg(version);
}

} // namespace

void InstallDownloadDialog::buildUi()
{
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    // The card floats on the desktop where windows are composed; without a
    // compositor the margin around it would be black, so it is opaque then:
    // a light panel that the card's shadow falls on.
    const bool translucent = platform::setTranslucentBackgroundWhereComposited(this);
    setStyleSheet(QString::fromUtf8(StyleSheet)
                  + (translucent ? QString() : QStringLiteral("InstallDownloadDialog { background: #EEF1F6; }\n")));

    // The form's parts are kept in the dialog's members; the Ui object only
    // builds them.
    Ui::InstallDownloadDialog form;
    form.setupUi(this);
    titleLabel = form.titleLabel;
    messageLabel = form.messageLabel;
    progressBar = form.progressBar;
    statusLabel = form.statusLabel;
    buttonRow = form.buttonRow;
    closeButton = form.closeButton;
    retryButton = form.retryButton;

    auto *shadow = new QGraphicsDropShadowEffect(form.card);
    shadow->setBlurRadius(30);
    shadow->setColor(QColor(30, 45, 90, 70));
    shadow->setOffset(0, 8);
    form.card->setGraphicsEffect(shadow);

    messageLabel->setText(startMessage(version));
    buttonRow->hide();

    connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(retryButton, &QPushButton::clicked, this, &InstallDownloadDialog::startDownload);
}
