// The login page against a fake seller service: the coupled boxes, what a
// start restores, what a login sends and stores, and the failures.

#include "CredentialCipher.h"
#include "DialogAnswerer.h"
#include "FifoTrap.h"
#include "LoginFixture.h"
#include "SiteLoginWidget.h"
#include "StoredPasswordKey.h"
#include "ui_SiteLoginWidget.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QtTest>

using namespace loginfixture;

// Drives a SiteLoginWidget through its form and compares what the widgets show, what QSettings
// holds and which requests the fake server recorded. One server runs for the whole class, and
// init() gives each test an empty settings store, an empty request record and a reply that accepts
// the login. A test that needs another reply calls serveLogin() before it clicks. Settings a test
// wants restored must be written before the page is built, because the page reads them while it is
// constructed. The login click returns only when the attempt is over, so most results are read
// straight after it.
class TestLoginPage : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void boxesAreCoupled_data();
    void boxesAreCoupled();
    void restoresFromSettings_data();
    void restoresFromSettings();
    void loginSendsAndStores_data();
    void loginSendsAndStores();
    void emptyPasswordStoresIdOnly();
    void refusedLoginShowsSiteMessage_data();
    void refusedLoginShowsSiteMessage();
    void controlsDisabledWhileWaiting();
    void onlyReturnInPasswordLogsIn();
    void focusReturnsToTheFieldToCorrect_data();
    void focusReturnsToTheFieldToCorrect();

private:
    // Uses the key the page itself uses, so the page can decipher the text when it starts. The
    // undecipherable row of restoresFromSettings() goes around this helper with a different key.
    QString enciphered(const QString &password) const
    {
        return CredentialCipher(storedPasswordKey()).encryptToString(password);
    }
    // Replaces the answer to the login route, so a test can override the one init() installed. A
    // delay holds the reply back and leaves time to look at the page in the middle of a login.
    void serveLogin(const QByteArray &body, int delayMs = 0)
    {
        fakehttp::Reply reply = fakehttp::Reply::json(body);
        reply.delayMs = delayMs;
        server.route("POST", LoginPath, reply);
    }

    fakehttp::Server server;
};

void TestLoginPage::initTestCase()
{
    // A failure here makes QtTest skip the test functions. The origin is handed to the
    // configuration only after the server has started.
    QVERIFY(server.start());
    pointTarvexAt(server);
}

void TestLoginPage::init()
{
    // QtTest calls init() before each data row, not just before each function, so an id or
    // password stored by one row cannot reach the next.
    useUploaderSettings();
    server.clearRequests();
    serveLogin(loginReply(QStringLiteral("판매자")));
}

void TestLoginPage::boxesAreCoupled_data()
{
    QTest::addColumn<bool>("saveBefore");
    QTest::addColumn<bool>("autoBefore");
    // Holds the object name of the box to click, which the test passes to findChild(). The rows
    // cover both directions: automatic login needs a saved login, so turning it on also turns
    // saving on, and turning saving off also turns it off. The other two clicks change one box
    // only.
    QTest::addColumn<QString>("clicked");
    QTest::addColumn<bool>("saveAfter");
    QTest::addColumn<bool>("autoAfter");
    QTest::newRow("auto on checks save") << false << false << "checkBoxAutoLogin" << true << true;
    QTest::newRow("save off unchecks auto") << true << true << "checkboxLoginSave" << false << false;
    QTest::newRow("save on alone") << false << false << "checkboxLoginSave" << true << false;
    QTest::newRow("auto off alone") << true << true << "checkBoxAutoLogin" << true << false;
}

void TestLoginPage::boxesAreCoupled()
{
    QFETCH(bool, saveBefore);
    QFETCH(bool, autoBefore);
    QFETCH(QString, clicked);
    QFETCH(bool, saveAfter);
    QFETCH(bool, autoAfter);
    QSettings settings;
    // Written before the page exists. QSettings objects on the same store in one process share
    // their values, so the page sees these without a sync.
    settings.setValue("user_id_memorys", saveBefore);
    settings.setValue("auto_login", autoBefore);
    SiteLoginWidget page;
    Ui::SiteLoginWidget *ui = page.form();
    // restoring the boxes does not couple them
    QCOMPARE(ui->checkboxLoginSave->isChecked(), saveBefore);
    QCOMPARE(ui->checkBoxAutoLogin->isChecked(), autoBefore);
    // click() acts like a user's click and also emits clicked(), which setChecked() would not do.
    // The name must match a box in the form, or findChild() returns null.
    page.findChild<QCheckBox *>(clicked)->click();
    QCOMPARE(ui->checkboxLoginSave->isChecked(), saveAfter);
    QCOMPARE(ui->checkBoxAutoLogin->isChecked(), autoAfter);
}

void TestLoginPage::restoresFromSettings_data()
{
    QTest::addColumn<bool>("remember");
    QTest::addColumn<bool>("autoLogin");
    QTest::addColumn<QString>("storedPassword"); // "!" = text that does not decipher
    QTest::addColumn<QString>("idShown");
    QTest::addColumn<QString>("passwordShown");
    QTest::newRow("nothing remembered") << false << false << "pw1" << "" << "";
    // The password is stored in this row too, yet the field must stay empty: it is filled in only
    // when automatic login is on as well. In the row above, both values are stored and neither is
    // shown.
    QTest::newRow("id only") << true << false << "pw1" << "seller" << "";
    QTest::newRow("id and password") << true << true << "pw 1" << "seller" << "pw 1";
    QTest::newRow("no stored password") << true << true << "" << "seller" << "";
    QTest::newRow("undecipherable password") << true << true << "!" << "seller" << "";
}

void TestLoginPage::restoresFromSettings()
{
    QFETCH(bool, remember);
    QFETCH(bool, autoLogin);
    QFETCH(QString, storedPassword);
    QFETCH(QString, idShown);
    QFETCH(QString, passwordShown);
    QSettings settings;
    settings.setValue("user_id_memorys", remember);
    settings.setValue("auto_login", autoLogin);
    settings.setValue("user_id", "seller");
    // Three cases: "!" stores text enciphered with another key, an empty string leaves user_pw out
    // of the store altogether, and anything else is stored so that the page can read it. The first
    // two must both end in an empty password field, with the id still shown.
    if (storedPassword == QLatin1String("!"))
        settings.setValue("user_pw", CredentialCipher(12345).encryptToString("other key"));
    else if (!storedPassword.isEmpty())
        settings.setValue("user_pw", enciphered(storedPassword));
    settings.sync();

    SiteLoginWidget page;
    QCOMPARE(page.form()->userIdEdit->text(), idShown);
    QCOMPARE(page.form()->userPasswordEdit->text(), passwordShown);
    // isHidden() and not !isVisible(): the page has not been shown, so every child would count as
    // not visible, whether or not it was hidden on purpose.
    QVERIFY(page.form()->siteComboBox->isHidden());
    QCOMPARE(page.form()->userPasswordEdit->echoMode(), QLineEdit::Password);
}

void TestLoginPage::loginSendsAndStores_data()
{
    QTest::addColumn<QString>("nickname");
    QTest::addColumn<bool>("remember");
    QTest::addColumn<QString>("signalled");
    QTest::newRow("nickname, remembered") << "판매자" << true << "판매자";
    // Without a nickname in the reply, the signal carries the id in its tidied form, "my id", not
    // the text as typed.
    QTest::newRow("no nickname") << "" << true << "my id";
    QTest::newRow("not remembered") << "판매자" << false << "판매자";
}

void TestLoginPage::loginSendsAndStores()
{
    QFETCH(QString, nickname);
    QFETCH(bool, remember);
    QFETCH(QString, signalled);
    serveLogin(loginReply(nickname));
    SiteLoginWidget page;
    Ui::SiteLoginWidget *ui = page.form();
    QSignalSpy result(&page, &SiteLoginWidget::onLoginResult);
    // Blanks at the ends go and inner runs shrink to one: "  my   id " becomes "my id", and "pass
    // word" becomes "pass word". The same tidied values must be sent and stored.
    ui->userIdEdit->setText(QStringLiteral("  my   id "));
    ui->userPasswordEdit->setText(QStringLiteral("pass  word"));
    ui->checkboxLoginSave->setChecked(remember);

    ui->buttonLogin->click();
    // No wait is needed: the click handler runs an event loop of its own until the reply is in, so
    // the signal has been emitted by the time click() returns.
    QCOMPARE(result.count(), 1);
    QCOMPARE(result.first().first().toString(), signalled);
    QCOMPARE(server.requestsTo(LoginPath).size(), 1);
    const fakehttp::Request sent = server.requestsTo(LoginPath).first();
    QCOMPARE(sent.formValue("user_email"), QStringLiteral("my id"));
    QCOMPARE(sent.formValue("user_pass"), QStringLiteral("pass word"));

    QSettings settings;
    QCOMPARE(settings.value("user_id_memorys").toBool(), remember);
    QCOMPARE(settings.value("auto_login").toBool(), false);
    if (remember) {
        QCOMPARE(settings.value("user_id").toString(), QStringLiteral("my id"));
        const QString stored = settings.value("user_pw").toString();
        // Two halves of one check: the stored text must not show the password, and it must still
        // decipher to exactly what was sent.
        QVERIFY(!stored.contains(QLatin1String("pass")));
        QCOMPARE(CredentialCipher(storedPasswordKey()).decryptToString(stored), QStringLiteral("pass word"));
    } else {
        // The keys must be absent, not just empty.
        QVERIFY(!settings.contains("user_id"));
        QVERIFY(!settings.contains("user_pw"));
    }
    QVERIFY(ui->buttonLogin->isEnabled());
}

void TestLoginPage::emptyPasswordStoresIdOnly()
{
    QSettings settings;
    // An older password is in the store beforehand, to show that a login attempt with a blank
    // password leaves it alone while the id and the save flag are still written.
    settings.setValue("user_pw", enciphered("old"));
    settings.sync();
    SiteLoginWidget page;
    Ui::SiteLoginWidget *ui = page.form();
    QSignalSpy result(&page, &SiteLoginWidget::onLoginResult);
    ui->userIdEdit->setText(QStringLiteral("seller"));
    ui->userPasswordEdit->setText(QStringLiteral("   "));
    ui->checkboxLoginSave->setChecked(true);

    dialogsupport::DialogAnswerer answers;
    // The answer has to be set up before the click, since the alert opens inside click() and would
    // hold it there.
    answers.accept();
    ui->buttonLogin->click();
    QCOMPARE(answers.messages(), QStringList{QStringLiteral("ID와 비밀번호를 다시 확인해 주세요.")});
    QCOMPARE(result.count(), 0);
    QCOMPARE(server.requestCount(), 0);
    settings.sync();
    QCOMPARE(settings.value("user_id").toString(), QStringLiteral("seller"));
    QCOMPARE(CredentialCipher(storedPasswordKey()).decryptToString(settings.value("user_pw").toString()),
             QStringLiteral("old"));
    QCOMPARE(settings.value("user_id_memorys").toBool(), true);
    for (QWidget *control : {static_cast<QWidget *>(ui->buttonLogin), static_cast<QWidget *>(ui->userIdEdit),
                             static_cast<QWidget *>(ui->userPasswordEdit)})
        QVERIFY(control->isEnabled());
}

void TestLoginPage::refusedLoginShowsSiteMessage_data()
{
    QTest::addColumn<QString>("message");
    QTest::newRow("plain") << QStringLiteral("아이디 또는 비밀번호가 일치하지 않습니다.");
    // A message that looks like HTML is shown as it stands: the FIFO or
    // /dev/zero it names as a picture is never opened.
    QTest::newRow("picture of a fifo") << QStringLiteral("<img src={fifo}>");
    QTest::newRow("picture of /dev/zero") << QStringLiteral("<img src=/dev/zero>");
}

void TestLoginPage::refusedLoginShowsSiteMessage()
{
    QFETCH(QString, message);
    testfixtures::FifoTrap trap;
    QVERIFY(trap.isValid());
    // Only the fifo row contains the placeholder; the other messages pass through unchanged. The
    // same string is later compared with the alert's text, so it must be final before the reply is
    // built.
    message.replace(QStringLiteral("{fifo}"), trap.path());
    const QJsonObject reply{{"status", "401"}, {"message", message}};
    serveLogin(QJsonDocument(reply).toJson(QJsonDocument::Compact));
    SiteLoginWidget page;
    Ui::SiteLoginWidget *ui = page.form();
    QSignalSpy result(&page, &SiteLoginWidget::onLoginResult);
    ui->userIdEdit->setText(QStringLiteral("seller"));
    ui->userPasswordEdit->setText(QStringLiteral("wrong"));
    ui->checkBoxAutoLogin->setChecked(true);

    dialogsupport::DialogAnswerer answers;
    answers.accept();
    QElapsedTimer clock;
    clock.start();
    ui->buttonLogin->click();
    // The trap only notices its own FIFO. For the /dev/zero row the time limit does the work, as
    // reading that device has no end.
    QVERIFY(clock.elapsed() < 5000);
    QVERIFY(!trap.sprung());
    QCOMPARE(answers.messages(), QStringList{message});
    QCOMPARE(result.count(), 0);
    QSettings settings;
    QCOMPARE(settings.value("auto_login").toBool(), true); // written before the attempt
    QVERIFY(ui->buttonLogin->isEnabled());
    QVERIFY(ui->checkBoxAutoLogin->isEnabled());
}

void TestLoginPage::controlsDisabledWhileWaiting()
{
    serveLogin(loginReply(QString()), 400);
    SiteLoginWidget page;
    Ui::SiteLoginWidget *ui = page.form();
    ui->userIdEdit->setText(QStringLiteral("seller"));
    ui->userPasswordEdit->setText(QStringLiteral("pw"));
    QList<bool> enabledMeanwhile;
    // The reply takes 400 ms and this runs after 150 ms, so it falls inside the wait of the click
    // below. It must be scheduled before that click, which does not return until the login is
    // done.
    QTimer::singleShot(150, this, [&] {
        for (QWidget *control : {static_cast<QWidget *>(ui->buttonLogin), static_cast<QWidget *>(ui->userIdEdit),
                                 static_cast<QWidget *>(ui->userPasswordEdit),
                                 static_cast<QWidget *>(ui->checkBoxAutoLogin),
                                 static_cast<QWidget *>(ui->checkboxLoginSave)})
            enabledMeanwhile.append(control->isEnabled());
        page.onLoginButtonClicked(); // a second attempt while the first waits
    });
    ui->buttonLogin->click();
    // Five values also prove that the timer function ran once; an empty list would fail.
    QCOMPARE(enabledMeanwhile, QList<bool>({false, false, false, false, false}));
    // Gives a second request time to reach the server before the count is taken.
    QTest::qWait(100);
    QCOMPARE(server.requestsTo(LoginPath).size(), 1);
    QVERIFY(ui->buttonLogin->isEnabled());
}

void TestLoginPage::onlyReturnInPasswordLogsIn()
{
    SiteLoginWidget page;
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    Ui::SiteLoginWidget *ui = page.form();
    QSignalSpy result(&page, &SiteLoginWidget::onLoginResult);
    ui->userIdEdit->setText(QStringLiteral("seller"));
    ui->userPasswordEdit->setText(QStringLiteral("pw"));
    QTest::keyClick(ui->userIdEdit, Qt::Key_Return);
    // A request that must not come can only be ruled out by waiting a little. The Return in the
    // password field needs no such wait, because that key press returns after the login.
    QTest::qWait(50);
    QCOMPARE(server.requestCount(), 0);
    QTest::keyClick(ui->userPasswordEdit, Qt::Key_Return);
    QCOMPARE(result.count(), 1);
    QCOMPARE(server.requestsTo(LoginPath).size(), 1);
}

// Typing after the alert goes to the field to correct: the password after a
// refused sign-in, else the field that was empty.
void TestLoginPage::focusReturnsToTheFieldToCorrect_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("field");
    QTest::newRow("refused") << "seller" << "wrong" << "userPasswordEdit";
    QTest::newRow("empty password") << "seller" << "" << "userPasswordEdit";
    QTest::newRow("empty id") << "" << "pw" << "userIdEdit";
}

void TestLoginPage::focusReturnsToTheFieldToCorrect()
{
    QFETCH(QString, id);
    QFETCH(QString, password);
    QFETCH(QString, field);
    serveLogin(R"({"status":"401","message":"아이디 또는 비밀번호가 일치하지 않습니다."})");
    SiteLoginWidget page;
    page.show();
    page.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&page));
    Ui::SiteLoginWidget *ui = page.form();
    ui->userIdEdit->setText(id);
    ui->userPasswordEdit->setText(password);
    // Focus starts on the button, so finding it in a field afterwards shows that the page moved it
    // there.
    ui->buttonLogin->setFocus();

    dialogsupport::DialogAnswerer answers;
    answers.accept();
    QTest::keyClick(ui->buttonLogin, Qt::Key_Space);
    QCOMPARE(answers.answeredCount(), 1);
    page.activateWindow(); // what the window manager does when the alert closes
    QTRY_VERIFY(page.isActiveWindow());
    QTRY_COMPARE(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(), field);
    // Goes to whichever widget has the focus, as a user's typing would. The check looks at the end
    // of the text, since the refused row keeps its password: "wrong" becomes "wrongx", and an
    // empty field becomes "x".
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("x"));
    QVERIFY(page.findChild<QLineEdit *>(field)->text().endsWith(QLatin1Char('x')));
}

int main(int argc, char **argv)
{
    // Has an effect only when set before the application object is created.
    QApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    TestLoginPage test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_loginpage.moc"
