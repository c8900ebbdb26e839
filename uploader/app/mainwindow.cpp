#include "mainwindow.h"

#include "Confirmation.h"

#include "DefaultSetupView.h"
#include "FramelessWindows.h"
#include "SeenHeader.h"
#include "SideMenu.h"
#include "SiteLoginWidget.h"
#include "SlidingStackedWidget.h"
#include "VisibleFrameBorder.h"
#include "kxControlFactory.h"
#include "ui_TitleBar.h"
#include "ui_mainwindow.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

namespace {
// Set by the first show that found a native window; the frameless set-up
// happens once per process.
bool framelessSetUpDone = false;

// Eight-digit colours start with the alpha: #80c7c7c7 is a grey at 0x80 of 0xff, about half
// opaque. The selectors match the buttons' object names, so renaming a button drops its style.
const char *TitleBarStyle =
    "QPushButton { border: none; background-color: transparent; }"
    "#minimizeButton:hover, #maximizeButton:hover { background-color: #80c7c7c7; }"
    "#minimizeButton:pressed, #maximizeButton:pressed { background-color: #80808080; }"
    "#closeButton:hover { background-color: #e81123; }"
    "#closeButton:pressed { background-color: #8c0a15; }";

// Repeats the first show's placement once the native window is on the screen.
// The centring moves the native window right before it is mapped; a window
// manager that reparents on map (openbox, for one) can leave Qt with the
// position of its new, not yet placed frame instead of the one it then
// gives the window, and with no later notice, because the window ends up
// where it had asked to be. Asking for the same position again once the
// window is exposed is a no-op when Qt's position is right, and otherwise
// makes the window manager confirm the real one.
class FirstPlacementKeeper : public QObject {
public:
    // The target is read here, so the widget must already be at its final place. As a child of the
    // native window, the filter goes away with it even if no expose ever comes.
    FirstPlacementKeeper(QWidget *widget, QWindow *window)
        : QObject(window), widget(widget), target(widget->pos())
    {
        window->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *window = static_cast<QWindow *>(watched);
        // An expose event also arrives when the window stops being visible; isExposed() leaves
        // those out.
        if (event->type() == QEvent::Expose && window->isExposed()) {
            // Removed before the move, so that events caused by it do not come back here.
            window->removeEventFilter(this);
            // A minimized, maximized or full-screen window gets its place from that state, so it
            // is not moved.
            if (!(widget->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)))
                widget->move(target);
            // The object is still running its own eventFilter(), so it may not be deleted
            // directly.
            deleteLater();
        }
        return false;
    }

private:
    QWidget *widget;
    QPoint target;
};
} // namespace

void centerWindow(QWidget *widget, QWidget *parent)
{
    if (!parent)
        parent = widget->parentWidget();
    if (parent) {
        // A parent at (100,100) sized 800x600 has its centre at (499,399), and a 400x300 widget
        // has its own at (199,149); the difference (300,250) is the new top-left corner.
        const QPoint offset = parent->geometry().center() - widget->rect().center();
        widget->move(offset);
        return;
    }
    const QList<QScreen *> screens = QGuiApplication::screens();
    if (screens.isEmpty())
        return;
    const QRect screen = screens.first()->geometry();
    // A 1280x800 window on a 1920x1080 screen goes to (320,140).
    widget->move((screen.width() - widget->width()) / 2, (screen.height() - widget->height()) / 2);
}

// The constructor sets this text as the title and a second start compares against it to find the
// window, so both must keep using this function.
QString mainwindow::windowTitleText() { return QStringLiteral("Tarvex Yomdar"); }

mainwindow::mainwindow(QWidget *parent, Qt::WindowFlags flags)
    : QMainWindow(parent, flags), ui(new Ui::mainwindow), titleBar(new Ui::TitleBar)
{
    setAttribute(Qt::WA_DontCreateNativeAncestors);
    createWinId();

    ui->setupUi(this);
    // The default-settings page uploads its pictures through the Tarvex
    // site, as the upload page does while no other control is set.
    ui->defaultSetupView->setSiteControl(kxControlFactory::instance()->tarvexControl());
    auto *titleBarWidget = new QWidget(this);
    titleBar->setupUi(titleBarWidget);
    titleBarWidget->setStyleSheet(QString::fromLatin1(TitleBarStyle));
    QIcon maximizeIcon(QStringLiteral(":/images/button_maximize_black.svg"));
    maximizeIcon.addFile(QStringLiteral(":/images/button_restore_black.svg"), QSize(), QIcon::Normal, QIcon::On);
    titleBar->maximizeButton->setIcon(maximizeIcon);
    // White on the red of a hovered or pressed close button.
    titleBar->closeButton->setHoverIcon(QIcon(QStringLiteral(":/images/button_close_white.svg")));
    setMenuWidget(titleBarWidget);

    setWindowTitle(windowTitleText());
    titleBar->titleLabel->setText(windowTitleText());

    ui->mainViewPager->setAnimation(QEasingCurve::OutQuart);
    ui->mainViewPager->setSpeed(650);
    ui->stackBody->setVerticalMode(true);
    ui->stackBody->setAnimation(QEasingCurve::Linear);
    ui->stackBody->setSpeed(200);

    ui->seenHeader->setHeaderTitle(ui->stackBody->currentIndex());
    ui->sideMenu->onViwPageMoved(ui->stackBody->currentIndex());

    connectParts();
    raise();
    activateWindow();
}

mainwindow::~mainwindow()
{
    // These two objects only hold pointers; the widgets themselves are children of the window and
    // are deleted with it.
    delete titleBar;
    delete ui;
}

void mainwindow::connectParts()
{
    connect(this, &QWidget::windowIconChanged, titleBar->iconButton, &QPushButton::setIcon);
    connect(titleBar->closeButton, &QPushButton::clicked, this, &QWidget::close);
    connect(titleBar->minimizeButton, &QPushButton::clicked, this, &QWidget::showMinimized);
    // The window's own state decides, not the button's checked state, which the handler below sets
    // from the window afterwards.
    connect(titleBar->maximizeButton, &QPushButton::clicked, this, [this] {
        if (isMaximized() || isFullScreen())
            showNormal();
        else
            showMaximized();
    });
    // Also covers state changes that do not come from the button, such as those made by the window
    // manager.
    connect(this, &mainwindow::windowStateChanged, this, [this] {
        const bool maximized = isMaximized();
        titleBar->maximizeButton->setChecked(maximized);
        titleBar->maximizeButton->setToolTip(maximized ? QStringLiteral("이전 크기로 복원")
                                                       : QStringLiteral("최대화"));
    });
    // The user is set before the slide, so the header is already filled when the work area comes
    // in.
    connect(ui->loginWindow, &SiteLoginWidget::onLoginResult, this, [this](const QString &user) {
        ui->seenHeader->setUserId(user);
        ui->mainViewPager->slideInIdx(1);
    });
    connect(ui->seenHeader, &SeenHeader::fireLogout, this, [this] { ui->mainViewPager->slideInIdx(0); });
    // Only starts the slide; onInnerPageShown updates the header and the menu once it has
    // finished.
    connect(ui->sideMenu, &SideMenu::fireViwPageMoveAction, this,
            [this](int page) { ui->stackBody->slideInIdx(page, SlidingStackedWidget::TopToBottom); });
    connect(ui->stackBody, &SlidingStackedWidget::animationFinished, this, &mainwindow::onInnerPageShown);
}

void mainwindow::onInnerPageShown()
{
    const int page = ui->stackBody->currentIndex();
    ui->seenHeader->setHeaderTitle(page);
    ui->sideMenu->onViwPageMoved(page);
    // Page 1 is told each time a slide ends on it, so the default setup view hears of every such
    // showing.
    if (page == 1)
        emit ui->defaultSetupView->fireVisible();
}

void mainwindow::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    followWindowStateMargins(this, event);
    // QWidget has no signal for a state change, so this event is turned into one for the maximize
    // button. The repaint redraws the border from paintEvent.
    if (event->type() == QEvent::WindowStateChange) {
        emit windowStateChanged();
        update();
    } else if (event->type() == QEvent::ActivationChange) {
        update();
    }
}

void mainwindow::paintEvent(QPaintEvent *event)
{
    QMainWindow::paintEvent(event);
    paintVisibleFrameBorder(this, Qt::black);
}

void mainwindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Later shows skip everything below, so a window the user has moved is not centred again.
    if (framelessSetUpDone)
        return;
    // Without a native window the flag stays false, and the next show tries again.
    if (QWindow *window = windowHandle()) {
        FramelessWindowsManager::addWindow(window);
        // The casts give the braced list a single element type, which the loop needs to deduce it.
        for (QObject *control : {static_cast<QObject *>(titleBar->iconButton),
                                 static_cast<QObject *>(titleBar->minimizeButton),
                                 static_cast<QObject *>(titleBar->maximizeButton),
                                 static_cast<QObject *>(titleBar->closeButton)})
            FramelessWindowsManager::setHitTestVisible(window, control, true);
        setVisibleFrameBorderMargins(this);
        framelessSetUpDone = true;
    }
    centerWindow(this, nullptr);
    // Must follow the centring, because the keeper records the current position when it is built.
    if (QWindow *window = windowHandle())
        new FirstPlacementKeeper(this, window);
}

void mainwindow::closeEvent(QCloseEvent *event)
{
    // The title bar's close button ends up here too, through close(). Ignoring the event keeps the
    // window open.
    if (askConfirmation(QStringLiteral("프로그램을 종료하시겠습니까?"), QStringLiteral("종료"),
                        QStringLiteral("취소")))
        QMainWindow::closeEvent(event);
    else
        event->ignore();
}
