// The main window with its side menu, header and banner page: window states,
// the frameless set-up, centring, the border, the page wiring, the close
// confirmation, and the banner's handling of links and new windows.

#include "DefaultSetupView.h"
#include "DialogAnswerer.h"
#include "FakeHttpServer.h"
#include "FramelessWindows.h"
#include "ImplementationConfig.h"
#include "MyWebenginePage.h"
#include "SeenHeader.h"
#include "SideMenu.h"
#include "SiteLoginWidget.h"
#include "SlidingStackedWidget.h"
#include "FifoTrap.h"
#include "UrlRecorder.h"
#include "mainwindow.h"
#include "ui_SeenHeader.h"
#include "ui_SideMenu.h"
#include "ui_TitleBar.h"
#include "ui_mainwindow.h"

#include <QApplication>
#include <QScreen>
#include <QSignalSpy>
#include <QWebEngineView>
#include <QtTest>

namespace {
// Served by initTestCase() and put back after the test that swaps the banner for one with a
// script, so both places use this one text.
const QByteArray BannerHtml =
    "<html><body style='margin:0'><a id='l' href='/notice'>notice</a></body></html>";

// Exposes the page's overrides to the test.
class ProbePage : public MyWebenginePage {
public:
    using MyWebenginePage::acceptNavigationRequest;
    using MyWebenginePage::createWindow;
};
} // namespace

// Runs the main window and its parts against a fake site, with the system browser replaced by a
// recorder. The server and its host setting last for the whole class, while the URL recorder and
// the answers of Utilities are renewed around each test. Window tests build a mainwindow, act on
// its buttons or signals, and wait for the window system or the end of a slide before looking. The
// header, side menu and web page are also tested alone, without a main window.
class TestMainWindow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void startsOnLoginWithRegistrationPage();
    void firstShowRegistersAndCentresOnce();
    void maximiseRestoreAndMinimise();
    void borderOnlyInNormalStateBeforeWindows11();
    void loginLogoutAndNewUser();
    void sideMenuSwitchesInnerPage();
    void clickDuringSlideIsDropped();
    void closeAsksForConfirmation();

    void headerTitles_data();
    void headerTitles();
    void nicknameIsShownAsText();
    void helpOpensBrowserOnly();
    void bannerLoadsFromTarvexHost();
    void linkNavigation_data();
    void linkNavigation();
    void newWindowPagesAreDeleted();
    void bannerOpensOnlyWhatTheUserClicked();

    void centerWindowOnParent();

private:
    fakehttp::Server server;
    // Held by pointer so that each test gets a new recorder with an empty list, and its URL
    // handlers can be removed again in cleanup().
    std::unique_ptr<UrlRecorder> urls;
};

void TestMainWindow::initTestCase()
{
    QVERIFY(server.start());
    // Routes and host are in place before any window is built, because a SideMenu starts to load
    // its banner as soon as it is constructed.
    server.route("GET", "/html/contents/seller_banner.php",
                 fakehttp::Reply::text(BannerHtml, 200, "text/html; charset=utf-8"));
    server.route("GET", "/notice", fakehttp::Reply::text("<html>n</html>", 200, "text/html"));
    // Every site address of the windows points at the fake server.
    ImplementationConfig::instance().setValue(QStringLiteral("hosts/tarvex"), server.origin());
}

void TestMainWindow::init()
{
    urls = std::make_unique<UrlRecorder>();
    Utilities::resetAnswers();
}

void TestMainWindow::cleanup()
{
    // QtTest calls cleanup() after a failed test as well, so handlers and changed answers do not
    // carry over to the next one.
    urls.reset();
    Utilities::resetAnswers();
}

void TestMainWindow::startsOnLoginWithRegistrationPage()
{
    mainwindow window;
    Ui::mainwindow *ui = window.form();
    QCOMPARE(window.windowTitle(), QStringLiteral("Tarvex Yomdar"));
    QCOMPARE(window.titleBarForm()->titleLabel->text(), QStringLiteral("Tarvex Yomdar"));
    // The style sheet selector QMainWindow#MainWindow, used in the border test, depends on this
    // name.
    QCOMPARE(window.objectName(), QStringLiteral("MainWindow"));
    QCOMPARE(window.minimumSize(), QSize(1640, 940));
    QCOMPARE(ui->mainViewPager->currentWidget(), ui->loginWindow);
    QCOMPARE(ui->stackBody->currentWidget(), ui->uploadView);
    QCOMPARE(ui->seenHeader->findChild<QLabel *>("headerLabel")->text(), QStringLiteral("컨텐츠 등록"));
    // The button of the page on view is disabled and the other is enabled;
    // sideMenuSwitchesInnerPage() checks that this follows each change.
    QVERIFY(!ui->sideMenu->findChild<QPushButton *>("sideTapButtonUpload")->isEnabled());
    QVERIFY(ui->sideMenu->findChild<QPushButton *>("sideTapButtonUploadDefaultSetup")->isEnabled());
    QVERIFY(window.menuWidget()->findChild<QPushButton *>("closeButton"));
}

void TestMainWindow::firstShowRegistersAndCentresOnce()
{
    // Set before the window is shown, since the first show turns this value into the contents
    // margins checked below.
    Utilities::setVisibleFrameBorderThickness(2);
    mainwindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The native window is there once the widget has been shown, so the handle is fetched after
    // show(). It stays the same through the hide and show further down, which lets the second
    // count refer to the same window.
    QWindow *handle = window.windowHandle();
    QCOMPARE(FramelessWindowsManager::addWindowCallCount(handle), 1);
    for (const char *name : {"iconButton", "minimizeButton", "maximizeButton", "closeButton"})
        QVERIFY2(FramelessWindowsManager::isHitTestVisible(handle, window.menuWidget()->findChild<QObject *>(name)), name);
    QCOMPARE(window.contentsMargins(), QMargins(2, 2, 2, 2));

    // centred on the first screen (the platform may shift it by its frame)
    const QRect screen = QGuiApplication::screens().first()->geometry();
    // Adds the horizontal and vertical distances: 3 pixels off in both directions gives 6 and
    // passes, 4 and 3 gives 7 and fails.
    QVERIFY((window.frameGeometry().center() - screen.center()).manhattanLength() <= 6);

    // A position clearly off centre. If the second show centred or registered the window again,
    // the position or the call count below would change.
    window.move(10, 20);
    window.hide();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.pos(), QPoint(10, 20));
    QCOMPARE(FramelessWindowsManager::addWindowCallCount(handle), 1);
}

void TestMainWindow::maximiseRestoreAndMinimise()
{
    Utilities::setVisibleFrameBorderThickness(3);
    mainwindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QPushButton *maximize = window.titleBarForm()->maximizeButton;
    QSignalSpy stateChanges(&window, &mainwindow::windowStateChanged);

    maximize->click();
    // The window system may change the state some time after the click, so the test polls. The
    // checks that follow are made once the new state is known.
    QTRY_VERIFY(window.isMaximized());
    QVERIFY(maximize->isChecked());
    QCOMPARE(maximize->toolTip(), QStringLiteral("이전 크기로 복원"));
    QCOMPARE(window.contentsMargins(), QMargins());

    maximize->click();
    QTRY_VERIFY(!window.isMaximized());
    QVERIFY(!maximize->isChecked());
    QCOMPARE(maximize->toolTip(), QStringLiteral("최대화"));
    QCOMPARE(window.contentsMargins(), QMargins(3, 3, 3, 3));

    const int before = stateChanges.count();
    // The thickness now differs from the margins in use. Minimising must leave them at 3; a result
    // of 5 would mean the set-up had been applied again.
    Utilities::setVisibleFrameBorderThickness(5);
    window.titleBarForm()->minimizeButton->click();
    QTRY_VERIFY(window.isMinimized());
    // Only a rise is required, because one click may bring more than one state change.
    QVERIFY(stateChanges.count() > before);
    QCOMPARE(window.contentsMargins(), QMargins(3, 3, 3, 3));
}

void TestMainWindow::borderOnlyInNormalStateBeforeWindows11()
{
    Utilities::setVisibleFrameBorderThickness(1);
    mainwindow window;
    // A white background lets the test tell the black border line from the window's own surface.
    window.setStyleSheet(QStringLiteral("QMainWindow#MainWindow { background: #FFFFFF; }"));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The frameless set-up (with these margins) ran for an earlier window of
    // this process; the uploader has only the one window.
    window.setContentsMargins(1, 1, 1, 1);
    // Reads one pixel on the left edge, at a height the minimum window size is sure to include.
    // grab() paints the window anew on each call, so the second reading follows the changed
    // Windows 11 answer without an explicit update.
    const auto corner = [&window] { return window.grab().toImage().pixelColor(0, 300); };
    QCOMPARE(corner(), QColor(Qt::black));
    Utilities::setWin11OrGreater(true);
    QCOMPARE(corner(), QColor(Qt::white));
}

void TestMainWindow::loginLogoutAndNewUser()
{
    mainwindow window;
    window.show();
    Ui::mainwindow *ui = window.form();
    // Page changes slide, and the new page is checked only after the slide has ended. The user
    // label is set directly by the signal and can be read before that.
    QSignalSpy pager(ui->mainViewPager, &SlidingStackedWidget::animationFinished);
    auto *userLabel = ui->seenHeader->findChild<QLabel *>("userIdLabel");

    // The login page's signal is emitted by hand, so the change to the work page is tested without
    // a login request.
    emit ui->loginWindow->onLoginResult(QStringLiteral("첫 판매자"));
    QCOMPARE(userLabel->text(), QStringLiteral("첫 판매자"));
    QVERIFY(pager.wait(3000));
    QCOMPARE(ui->mainViewPager->currentWidget(), ui->workWindow);

    ui->seenHeader->findChild<QPushButton *>("logoutBtn")->click();
    QVERIFY(pager.wait(3000));
    QCOMPARE(ui->mainViewPager->currentWidget(), ui->loginWindow);

    // A second login in the same window must replace the first name and slide to the work page
    // again.
    emit ui->loginWindow->onLoginResult(QStringLiteral("other"));
    QVERIFY(pager.wait(3000));
    QCOMPARE(userLabel->text(), QStringLiteral("other"));
    QCOMPARE(ui->mainViewPager->currentWidget(), ui->workWindow);
}

void TestMainWindow::sideMenuSwitchesInnerPage()
{
    mainwindow window;
    window.show();
    Ui::mainwindow *ui = window.form();
    QSignalSpy inner(ui->stackBody, &SlidingStackedWidget::animationFinished);
    QSignalSpy visible(ui->defaultSetupView, &DefaultSetupView::fireVisible);
    auto *uploadButton = ui->sideMenu->findChild<QPushButton *>("sideTapButtonUpload");
    auto *setupButton = ui->sideMenu->findChild<QPushButton *>("sideTapButtonUploadDefaultSetup");
    auto *title = ui->seenHeader->findChild<QLabel *>("headerLabel");

    setupButton->click();
    QVERIFY(inner.wait(2000));
    QCOMPARE(ui->stackBody->currentWidget(), ui->defaultSetupView);
    QCOMPARE(title->text(), QStringLiteral("컨텐츠 기본 설정"));
    QVERIFY(!setupButton->isEnabled());
    QVERIFY(uploadButton->isEnabled());
    QCOMPARE(visible.count(), 1);

    uploadButton->click();
    QVERIFY(inner.wait(2000));
    QCOMPARE(ui->stackBody->currentWidget(), ui->uploadView);
    QCOMPARE(title->text(), QStringLiteral("컨텐츠 등록"));
    QVERIFY(!uploadButton->isEnabled());
    // The signal belongs to showing the settings page; leaving it must not raise the count.
    QCOMPARE(visible.count(), 1);
}

void TestMainWindow::clickDuringSlideIsDropped()
{
    mainwindow window;
    window.show();
    Ui::mainwindow *ui = window.form();
    // Slows the slide to 400 ms so that the second click, 50 ms later, surely lands inside it.
    ui->stackBody->setSpeed(400);
    QSignalSpy inner(ui->stackBody, &SlidingStackedWidget::animationFinished);
    ui->sideMenu->onSideButtonClicked(1);
    QTest::qWait(50);
    ui->sideMenu->onSideButtonClicked(0); // dropped: the change to page 1 runs
    QVERIFY(inner.wait(2000));
    // Longer than a whole slide: had the second click been queued instead of dropped, its slide
    // would end in this time and raise the count to 2.
    QTest::qWait(500);
    QCOMPARE(inner.count(), 1);
    QCOMPARE(ui->stackBody->currentIndex(), 1);
    QCOMPARE(ui->seenHeader->findChild<QLabel *>("headerLabel")->text(), QStringLiteral("컨텐츠 기본 설정"));
}

void TestMainWindow::closeAsksForConfirmation()
{
    mainwindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    dialogsupport::DialogAnswerer answers;
    // The answer is chosen before the click, as the confirmation opens while the click is being
    // handled. Refusing keeps the window open; the second round confirms, and goes through close()
    // instead of the title bar.
    answers.pressButton(QStringLiteral("negativeButton"));
    window.titleBarForm()->closeButton->click();
    QCOMPARE(answers.messages(), QStringList{QStringLiteral("프로그램을 종료하시겠습니까?")});
    QVERIFY(window.isVisible());

    answers.pressButton(QStringLiteral("종료"));
    window.close();
    QVERIFY(answers.errors().isEmpty());
    QTRY_VERIFY(!window.isVisible());
}

void TestMainWindow::headerTitles_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("title");
    QTest::newRow("registration") << 0 << QStringLiteral("컨텐츠 등록");
    QTest::newRow("settings") << 1 << QStringLiteral("컨텐츠 기본 설정");
    QTest::newRow("two") << 2 << QStringLiteral("헤더 타이틀 오류");
    QTest::newRow("negative") << -1 << QStringLiteral("헤더 타이틀 오류");
}

void TestMainWindow::headerTitles()
{
    QFETCH(int, index);
    QFETCH(QString, title);
    SeenHeader header;
    // Gives the header a valid title first. An index outside the two pages must then overwrite it
    // with the error text, and not merely leave an old title standing.
    header.setHeaderTitle(1);
    header.setHeaderTitle(index);
    QCOMPARE(header.findChild<QLabel *>("headerLabel")->text(), title);
}

void TestMainWindow::helpOpensBrowserOnly()
{
    SideMenu menu;
    QSignalSpy moves(&menu, &SideMenu::fireViwPageMoveAction);
    auto *uploadButton = menu.findChild<QPushButton *>("sideTapButtonUpload");
    auto *setupButton = menu.findChild<QPushButton *>("sideTapButtonUploadDefaultSetup");
    menu.findChild<QPushButton *>("sideTapButtonHelp")->click();
    // Comparing the whole list shows that exactly one address was opened. The checks after it make
    // sure help is not treated as a page: no move is signalled and both page buttons keep their
    // state.
    QCOMPARE(urls->opened, QList<QUrl>{QUrl(server.url("/html/upload/help_upload.html"))});
    QCOMPARE(moves.count(), 0);
    QVERIFY(!uploadButton->isEnabled());
    QVERIFY(setupButton->isEnabled());

    // An index with no page or action behind it must do nothing: no move and no further address.
    menu.onSideButtonClicked(7);
    QCOMPARE(moves.count(), 0);
    QCOMPARE(urls->opened.size(), 1);

    menu.findChild<QPushButton *>("logoButton")->click();
    QCOMPARE(urls->opened.last(), QUrl(server.url("/")));
}

// A nickname from the site that looks like HTML shows as it stands; the
// FIFO it names as a picture is never opened.
void TestMainWindow::nicknameIsShownAsText()
{
    testfixtures::FifoTrap trap;
    QVERIFY(trap.isValid());
    const QString nickname = QStringLiteral("<img src=%1>판매자").arg(trap.path());
    SeenHeader header;
    header.show();
    QVERIFY(QTest::qWaitForWindowExposed(&header));
    header.setUserId(nickname);
    // Forces the label to be laid out and painted, the point at which a label that took the text
    // for HTML would try to load the picture.
    header.grab();
    QVERIFY(!trap.sprung());
    auto *label = header.findChild<QLabel *>("userIdLabel");
    QCOMPARE(label->text(), nickname);
    // Plain text needs room for the whole string. Read as HTML, the tag would not count as text
    // and the label would ask for less width.
    QVERIFY(label->sizeHint().width() >= label->fontMetrics().horizontalAdvance(nickname));
}

void TestMainWindow::bannerLoadsFromTarvexHost()
{
    SideMenu menu;
    auto *view = menu.findChild<QWebEngineView *>("bannerWebview");
    QCOMPARE(view->page(), menu.bannerPage());
    // The load has begun in the constructor, but its end is reported through the event loop, so a
    // spy set up here still catches it.
    QSignalSpy loaded(menu.bannerPage(), &QWebEnginePage::loadFinished);
    QVERIFY(loaded.wait(15000));
    QCOMPARE(loaded.first().first().toBool(), true);
    QCOMPARE(menu.bannerPage()->url(), QUrl(server.url("/html/contents/seller_banner.php")));
    QCOMPARE(view->size(), QSize(241, 177));
}

void TestMainWindow::linkNavigation_data()
{
    QTest::addColumn<QUrl>("url");
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("clicked");
    QTest::addColumn<bool>("opened");
    QTest::addColumn<bool>("followed");
    // Kept as an int to match the column type; the test casts it back to a navigation type.
    const int click = QWebEnginePage::NavigationTypeLinkClicked;
    QTest::newRow("http link") << QUrl("http://127.0.0.1:1/a") << click << true << true << true;
    QTest::newRow("https link") << QUrl("https://127.0.0.1:1/a") << click << true << true << true;
    // Without a user gesture the page may follow the link itself, but the browser is not opened.
    QTest::newRow("link without a click") << QUrl("http://127.0.0.1:1/a") << click << false << false << true;
    // A click is not enough for these three rows: the scheme also has to be one the browser may
    // get. Such links are refused in the page too, so neither result is true. UrlRecorder handles
    // file and tarvexupload as well, so a wrong opening of either would be seen.
    QTest::newRow("file link") << QUrl("file:///etc/passwd") << click << true << false << false;
    QTest::newRow("handler scheme") << QUrl("tarvexupload://resume?user=a") << click << true << false << false;
    QTest::newRow("script link") << QUrl("javascript:alert(1)") << click << true << false << false;
    QTest::newRow("typed address") << QUrl("http://127.0.0.1:1/b") << int(QWebEnginePage::NavigationTypeTyped) << true << false << true;
}

void TestMainWindow::linkNavigation()
{
    QFETCH(QUrl, url);
    QFETCH(int, type);
    QFETCH(bool, clicked);
    QFETCH(bool, opened);
    QFETCH(bool, followed);
    ProbePage page;
    if (clicked)
        page.noteUserGesture();
    // Announces the expected warning. QtTest also fails the test if the message does not come, so
    // this checks that a refused link is reported.
    if (!MyWebenginePage::isBrowserAddress(url) && type == QWebEnginePage::NavigationTypeLinkClicked)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("not opened in the browser"));
    QCOMPARE(page.acceptNavigationRequest(url, QWebEnginePage::NavigationType(type), true), followed);
    QCOMPARE(urls->opened, opened ? QList<QUrl>{url} : QList<QUrl>{});
}

void TestMainWindow::newWindowPagesAreDeleted()
{
    ProbePage page;
    QVERIFY(!page.createWindow(QWebEnginePage::WebBrowserTab)); // no click: no window
    QSignalSpy newPages(&page, &MyWebenginePage::newPageUrlChanged);
    page.noteUserGesture();
    // A QPointer turns null when its page is deleted, which is how the test sees the end of both
    // pages.
    QPointer<QWebEnginePage> first = page.createWindow(QWebEnginePage::WebBrowserTab);
    // The window above has used up the gesture, so a new noteUserGesture() is needed before the
    // next one.
    QVERIFY(!page.createWindow(QWebEnginePage::WebBrowserTab)); // one window for each click
    page.noteUserGesture();
    QPointer<QWebEnginePage> second = page.createWindow(QWebEnginePage::WebBrowserTab);
    QVERIFY(first && second && first != second);
    // With no parent, the page is not deleted along with another object, so the code that made it
    // has to do so. That happens through the event loop, hence the polling below.
    QVERIFY(!first->parent());
    QTRY_VERIFY(!first); // replaced before it had an address: deleted, not leaked

    const QUrl target(server.url("/notice"));
    // The first address ends the second page's work: it is reported once through
    // newPageUrlChanged, then the page is deleted. The last count shows that deletion sends no
    // further signal.
    second->setUrl(target);
    QTRY_COMPARE_WITH_TIMEOUT(newPages.count(), 1, 10000);
    QCOMPARE(newPages.first().first().toUrl(), target);
    QTRY_VERIFY(!second);
    QCOMPARE(newPages.count(), 1);
}

// The banner's script opens nothing on its own, however often it tries; a
// click on the banner lets out exactly one address.
void TestMainWindow::bannerOpensOnlyWhatTheUserClicked()
{
    const QByteArray notice = server.url("/notice").toUtf8();
    // On load the script makes 40 attempts, 20 windows and 20 link clicks of its own. The button
    // fills the whole banner, and one real click on it asks for 20 windows. The query of each
    // address tells which source it came from.
    server.route("GET", "/html/contents/seller_banner.php", fakehttp::Reply::text(
        "<html><body style='margin:0'>"
        "<button id='b' style='position:absolute;left:0;top:0;width:241px;height:177px'"
        " onclick='for (var i = 0; i < 20; ++i) window.open(\"" + notice + "?click=\" + i);'>b</button>"
        "<script>window.addEventListener('load', function () {"
        " for (var i = 0; i < 20; ++i) {"
        "  window.open('" + notice + "?script=' + i);"
        "  var a = document.createElement('a'); a.href = '" + notice + "?link=' + i; a.target = '_blank';"
        "  document.body.appendChild(a); a.click(); } });</script></body></html>",
        200, "text/html; charset=utf-8"));
    {
        SideMenu menu;
        menu.show();
        QVERIFY(QTest::qWaitForWindowExposed(&menu));
        auto *view = menu.findChild<QWebEngineView *>("bannerWebview");
        QSignalSpy loaded(menu.bannerPage(), &QWebEnginePage::loadFinished);
        QVERIFY(loaded.wait(15000));
        // Leaves the script's attempts time to reach the recorder before the list is expected to
        // be empty.
        QTest::qWait(1500);
        QCOMPARE(urls->opened, QList<QUrl>{});

        // The web view handles input in an inner widget, its focus proxy, which may appear only
        // after a while. The click has to be sent there, at the middle of the 241 by 177 banner.
        QTRY_VERIFY(view->focusProxy());
        QTest::mouseClick(view->focusProxy(), Qt::LeftButton, Qt::NoModifier, QPoint(120, 88));
        QTRY_COMPARE_WITH_TIMEOUT(urls->opened.size(), 1, 10000);
        // The first address has arrived; this wait gives the other 19 a chance to show up if they
        // were let through.
        QTest::qWait(1000);
        QCOMPARE(urls->opened.size(), 1);
        // The loop starts at 0, so this is the first window the click asked for, and not one from
        // the load script.
        QCOMPARE(urls->opened.first().query(), QStringLiteral("click=0"));
    }
    // The server outlives this test, so the plain banner is put back once the menu is gone.
    server.route("GET", "/html/contents/seller_banner.php",
                 fakehttp::Reply::text(BannerHtml, 200, "text/html; charset=utf-8"));
}

void TestMainWindow::centerWindowOnParent()
{
    QWidget parent;
    parent.setGeometry(100, 50, 400, 300);
    QWidget child(&parent);
    child.resize(100, 60);
    // Without a second argument the parent is the reference. Its centre is (299, 199) in whole
    // pixels and the child's own is (49, 29), so the child has to be at (250, 170).
    centerWindow(&child);
    QCOMPARE(child.pos() + child.rect().center(), parent.geometry().center());
    QWidget other;
    other.setGeometry(0, 0, 200, 200);
    // A given reference wins over the parent: the centre of the other widget is (99, 99), which
    // puts the child at (50, 70).
    centerWindow(&child, &other);
    QCOMPARE(child.pos() + child.rect().center(), other.geometry().center());
}

int main(int argc, char **argv)
{
    // Must come before the application object. Qt WebEngine, which shows the banner, relies on
    // shared OpenGL contexts.
    QApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    TestMainWindow test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_mainwindow.moc"
