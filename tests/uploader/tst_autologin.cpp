// Automatic login: once, about 500 ms after the first login page of the
// process is shown, with the remembered id and deciphered password.

#include "CredentialCipher.h"
#include "LoginFixture.h"
#include "SiteLoginWidget.h"
#include "StoredPasswordKey.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QtTest>

using namespace loginfixture;

class TestAutoLogin : public QObject {
    Q_OBJECT
private slots:
    void logsInOnceAfterFirstShow();
};

void TestAutoLogin::logsInOnceAfterFirstShow()
{
    fakehttp::Server server;
    QVERIFY(server.start());
    pointTarvexAt(server);
    server.route("POST", LoginPath, fakehttp::Reply::json(loginReply(QStringLiteral("데모"))));
    useUploaderSettings();
    {
        QSettings settings;
        settings.setValue("user_id_memorys", true);
        settings.setValue("auto_login", true);
        settings.setValue("user_id", "demo");
        settings.setValue("user_pw", CredentialCipher(storedPasswordKey()).encryptToString("demo 1234"));
    }

    SiteLoginWidget page;
    QSignalSpy result(&page, &SiteLoginWidget::onLoginResult);
    QTest::qWait(700);
    QCOMPARE(server.requestCount(), 0); // not before the page is shown

    QElapsedTimer clock;
    clock.start();
    page.show();
    QTest::qWait(350);
    // Under load the wait may overrun the delay; only an early check counts.
    if (clock.elapsed() < SiteLoginWidget::AutoLoginDelayMs)
        QCOMPARE(server.requestCount(), 0);
    QVERIFY(result.wait(3000));
    QVERIFY(clock.elapsed() >= SiteLoginWidget::AutoLoginDelayMs);
    QCOMPARE(result.first().first().toString(), QStringLiteral("데모"));
    const fakehttp::Request sent = server.requestsTo(LoginPath).first();
    QCOMPARE(sent.formValue("user_email"), QStringLiteral("demo"));
    QCOMPARE(sent.formValue("user_pass"), QStringLiteral("demo 1234"));

    // shown again after a logout: no second automatic login
    page.hide();
    page.show();
    SiteLoginWidget another;
    another.show();
    QTest::qWait(1200);
    QCOMPARE(server.requestCount(), 1);
}

int main(int argc, char **argv)
{
    QApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    TestAutoLogin test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_autologin.moc"
