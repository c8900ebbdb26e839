// The stand-in site's Quenby and Zandora endpoints serve the real controls:
// both sites at one address, told apart by their logins, each registering
// items that reach its own upload client and taking images.

#include "ContentData.h"
#include "DialogAnswerer.h"
#include "SiteControlFixtures.h"
#include "StandinFixture.h"
#include "UploadClientHost.h"
#include "kxwQuenbyControl.h"
#include "kxwZandoraControl.h"

#include <QJsonArray>
#include <QtTest>
#include <memory>

class StandinDocApiTest : public QObject {
    Q_OBJECT
private:
    StandinSiteFixture standin;

    std::unique_ptr<IKxControl> newControl(const QString &site)
    {
        if (site == QLatin1String("Quenby"))
            return controlUsing<kxwQuenbyControl>(standin.clients.store());
        return controlUsing<kxwZandoraControl>(standin.clients.store());
    }
    // A folder item with one clip of 4096 bytes. The name is both the folder and the end of the
    // title, so the title can be looked up later in the site's record of registrations.
    QSharedPointer<CONTENT_DATA> demoItem(const QString &name)
    {
        const QString folder = standin.dir.filePath(name);
        writeItemFile(folder + QStringLiteral("/clip.mp4"), QByteArray(4096, 'v'));
        return contentItem(folder, QStringLiteral("데모 등록 ") + name, QStringLiteral("M10"), QStringLiteral("M1010"));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(standin.start({"quenby_secure", "quenby", "zandora_secure", "zandora"},
                              {kxwQuenbyControl::UploadClientClassId, kxwZandoraControl::UploadClientClassId}));
    }

    void logins()
    {
        QString nickname, message;
        QVERIFY(!newControl("Quenby")->login(standin.context.userId, QStringLiteral("wrong"), nickname, message));
        QCOMPARE(message, QStringLiteral("아이디 또는 비밀번호가 일치하지 않습니다.\n"));
        // An array message is appended to the text passed in, so without this the first refusal
        // could still stand in front of the second.
        message.clear();
        // The password is right here, so the refusal comes from the site code alone: xx is turned
        // down and zd, below, is accepted.
        QVERIFY(!newControl("Zandora")->login(standin.context.userId + QStringLiteral("@xx"), standin.context.password, nickname, message));
        QCOMPARE(message, QStringLiteral("사이트 코드가 올바르지 않습니다.\n"));
        QVERIFY(newControl("Zandora")->login(standin.context.userId + QStringLiteral("@zd"), standin.context.password, nickname, message));
        QCOMPARE(nickname, QStringLiteral("데모 판매자"));
    }

    // This stands before the test that logs in to Quenby with success, so no earlier login can
    // have opened the way for it.
    void registrationNeedsTheLogin()
    {
        dialogsupport::DialogAnswerer answerer;
        answerer.pressButton(QStringLiteral("positiveButton"));
        QVERIFY(!newControl("Quenby")->registerContent(demoItem(QStringLiteral("anonymous"))));
        QCOMPARE(answerer.messages(), QStringList{QStringLiteral("로그인이 필요합니다.\n")});
    }

    // Login, registration and image upload with one control per site.
    void demoAccountRegistersAndUploads_data()
    {
        QTest::addColumn<QString>("site");
        QTest::addColumn<QString>("userId");
        QTest::newRow("Quenby") << "Quenby" << "demo";
        QTest::newRow("Zandora") << "Zandora" << "demo@zd";
    }
    void demoAccountRegistersAndUploads()
    {
        QFETCH(QString, site);
        QFETCH(QString, userId);
        // This class has no init() to clear the log. The call from the previous row would
        // otherwise make the count below two.
        QFile::remove(standin.clients.logPath());
        auto control = newControl(site);
        QString nickname, message;
        QVERIFY2(control->login(userId, standin.context.password, nickname, message), qPrintable(message));
        QVERIFY(control->registerContent(demoItem(site)));

        QTRY_COMPARE(standin.clients.calls().size(), 1);
        const QJsonArray arguments = standin.clients.calls().first().value("arguments").toArray();
        QCOMPARE(arguments.size(), 4);
        // The client gets the plain user id for both sites; for "demo@zd" the site code is gone.
        QCOMPARE(arguments[0].toString(), standin.context.userId);
        // The second argument is a ticket given out by the site, and the password itself must not
        // be passed on to the client.
        QVERIFY(!arguments[1].toString().isEmpty() && arguments[1].toString() != standin.context.password);
        QCOMPARE(arguments[2].toString(), QStringLiteral("0"));
        QFile log(standin.context.dataDir + QLatin1Char('/') + site.toLower() + QStringLiteral("/registrations.jsonl"));
        QVERIFY(log.open(QIODevice::ReadOnly));
        QVERIFY(log.readAll().contains((QStringLiteral("데모 등록 ") + site).toUtf8()));

        // The image address comes without its scheme and the fragment puts
        // https before it; the stand-in serves the stored file over http.
        const QString image = writeItemFile(standin.dir.filePath(site + QStringLiteral("/장면.png")), tinyPng());
        const QString fragment = control->uploadImage(image);
        // mid(5) cuts the five characters of "http:" from the origin and leaves the part from the
        // two slashes on, which follows https: in the fragment.
        const QString prefix = QStringLiteral("<div style=\"padding:5px;\"><img src=\"https:")
                               + standin.server.origin().mid(5) + QLatin1Char('/') + site.toLower() + QStringLiteral("/images/");
        QVERIFY2(fragment.startsWith(prefix), qPrintable(fragment));
        // What is left after the prefix, up to the quote that closes the src attribute, is the
        // name under which the site stored the image.
        const QString stored = fragment.mid(prefix.size()).section(QLatin1Char('"'), 0, 0);
        QCOMPARE(standin.fetch(QLatin1Char('/') + site.toLower() + QStringLiteral("/images/") + stored), tinyPng());
    }
};

QTEST_MAIN(StandinDocApiTest)
#include "tst_standindocapi.moc"
