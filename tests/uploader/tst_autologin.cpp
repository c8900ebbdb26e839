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
#include <atomic>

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
    // When the login request arrives, in ms after the page was shown
    // (measured on the server's thread).
    QElapsedTimer clock;
    std::atomic<qint64> arrivedAfterShowMs{-1};
    server.route("POST", LoginPath, [&](const fakehttp::Request &) {
        arrivedAfterShowMs = clock.isValid() ? clock.elapsed() : -2;
        return fakehttp::Reply::json(loginReply(QStringLiteral("데모")));
    });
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

    clock.start();
    page.show();
    QVERIFY(result.wait(5000));
    // Never before the delay, however busy the machine; "about" allows for
    // a loaded machine.
    QVERIFY2(arrivedAfterShowMs >= SiteLoginWidget::AutoLoginDelayMs
                 && arrivedAfterShowMs < SiteLoginWidget::AutoLoginDelayMs + 2500,
             qPrintable(QString::number(arrivedAfterShowMs)));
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
