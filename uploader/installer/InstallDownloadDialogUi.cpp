// Layout and look of the installer download dialog.

#include "InstallDownloadDialog.h"
#include "WindowCompositing.h"

#include <QColor>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The "#" selectors match the object names given in buildUi; a name changed on one side only
// leaves that widget unstyled, with no error. The transparent border of retryButton takes the same
// 1px as the visible one of closeButton, so both buttons have equal room inside.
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

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 22, 24, 28);
    outer->setSizeConstraint(QLayout::SetFixedSize);

    auto *card = new QFrame(this);
    card->setObjectName(QStringLiteral("card"));
    card->setFixedWidth(420);
    auto *shadow = new QGraphicsDropShadowEffect(card);
    shadow->setBlurRadius(30);
    shadow->setColor(QColor(30, 45, 90, 70));
    shadow->setOffset(0, 8);
    card->setGraphicsEffect(shadow);
    outer->addWidget(card);

    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(34, 32, 34, 30);
    layout->setSpacing(0);

    titleLabel = new QLabel(QStringLiteral("프로그램 업데이트"), card);
    titleLabel->setObjectName(QStringLiteral("titleLabel"));
    titleLabel->setTextFormat(Qt::PlainText);
    layout->addWidget(titleLabel);
    layout->addSpacing(12);

    messageLabel = new QLabel(startMessage(version), card);
    messageLabel->setObjectName(QStringLiteral("messageLabel"));
    messageLabel->setTextFormat(Qt::PlainText);
    messageLabel->setWordWrap(true);
    layout->addWidget(messageLabel);
    layout->addSpacing(22);

    progressBar = new QProgressBar(card);
    progressBar->setObjectName(QStringLiteral("progressBar"));
    progressBar->setFixedHeight(10);
    progressBar->setTextVisible(false);
    progressBar->setRange(0, 100);
    progressBar->setValue(0);
    layout->addWidget(progressBar);
    layout->addSpacing(10);

    statusLabel = new QLabel(QStringLiteral("서버에 연결하는 중..."), card);
    statusLabel->setObjectName(QStringLiteral("statusLabel"));
    statusLabel->setTextFormat(Qt::PlainText);
    layout->addWidget(statusLabel);

    buttonRow = new QWidget(card);
    buttonRow->setObjectName(QStringLiteral("buttonRow"));
    auto *buttons = new QHBoxLayout(buttonRow);
    buttons->setContentsMargins(0, 24, 0, 0);
    buttons->setSpacing(8);
    buttons->addStretch();
    closeButton = new QPushButton(QStringLiteral("닫기"), buttonRow);
    closeButton->setObjectName(QStringLiteral("closeButton"));
    closeButton->setMinimumSize(104, 36);
    buttons->addWidget(closeButton);
    retryButton = new QPushButton(QStringLiteral("다시 시도"), buttonRow);
    retryButton->setObjectName(QStringLiteral("retryButton"));
    retryButton->setMinimumSize(104, 36);
    buttons->addWidget(retryButton);
    layout->addWidget(buttonRow);
    buttonRow->hide();

    connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(retryButton, &QPushButton::clicked, this, &InstallDownloadDialog::startDownload);
}
