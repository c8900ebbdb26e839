// The stand-in site's Morlith endpoints serve the real control: the demo
// login, a registration that drives the recording upload client and then
// shows in the content list, bump-up and an image upload.

#include "ContentData.h"
#include "FakeHttpServer.h"
#include "ImplementationConfig.h"
#include "RecordingClientFixture.h"
#include "SiteControlFixtures.h"
#include "StandinFixture.h"
#include "StandinRoutes.h"
#include "UploadClientHost.h"
#include "kxMorlithControl.h"

#include <QImage>
#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

class StandinMorlithTest : public QObject {
    Q_OBJECT
private:
    fakehttp::Server server;
    QTemporaryDir dir;
    StandinContext context;
    RecordingClientFixture clients;

    std::unique_ptr<kxMorlithControl> newControl() { return controlUsing<kxMorlithControl>(clients.store()); }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid() && clients.isValid());
        QVERIFY(startStandin(server, context, dir.filePath(QStringLiteral("data")), {"morlith", "morlith_list", "morlith_image"}));
        QVERIFY(clients.registerClient(QString::fromLatin1(kxMorlithControl::UploadClientClassId)));
    }

    void wrongPasswordIsRefused()
    {
        QString nickname, message;
        QVERIFY(!newControl()->login(context.userId, QStringLiteral("wrong"), nickname, message));
        QCOMPARE(message, QStringLiteral("아이디 또는 비밀번호가 일치하지 않습니다."));
    }

    void demoAccountRegistersListsBumpsAndUploads()
    {
        auto control = newControl();
        QString nickname, message;
        QVERIFY(control->login(context.userId, context.password, nickname, message));
        QCOMPARE(nickname, QStringLiteral("데모 판매자"));
        QVERIFY(control->checkBoldItem());

        const QString folder = dir.filePath(QStringLiteral("item 50% & 더"));
        writeItemFile(folder + QStringLiteral("/clip.mp4"), QByteArray(4096, 'v'));
        writeItemFile(folder + QStringLiteral("/sub/notes.txt"), "notes");
        auto content = contentItem(folder, QStringLiteral("데모 등록 50% + & ="), QStringLiteral("B1"),
                                   QStringLiteral("M11"));
        content->titleBold = true;
        QVERIFY(control->registerContent(content));
        QTRY_COMPARE(clients.calls().size(), 4);
        QStringList methods;
        for (const QJsonObject &call : clients.calls())
            methods << call.value("method").toString();
        QCOMPARE(methods, (QStringList{"UpLoadInit", "UpLoadInfo", "UpLoadInfo", "UpLoadEnd"}));
        QCOMPARE(clients.calls().last().value("arguments").toArray().first().toString(), context.userId);

        QStringList listed;
        const auto collect = [&listed](QString idx, int state, QString title, QString, int, int) {
            listed << QStringLiteral("%1 %2 %3").arg(idx).arg(state).arg(title);
        };
        QVERIFY(control->listContents(QStringLiteral("B1"), QString(), QStringLiteral("데모"), 10, collect));
        QCOMPARE(listed, QStringList{QStringLiteral("1000 2 데모 등록 50% + & =")});
        QVERIFY(!control->listContents(QStringLiteral("B9"), QString(), QString(), 10, collect));

        QVERIFY(control->bumpUp(QStringLiteral("1000"), message));
        QCOMPARE(message, QStringLiteral("처리 완료"));
        QVERIFY(!control->bumpUp(QStringLiteral("9999"), message));
        QCOMPARE(message, QStringLiteral("해당 게시물이 없습니다."));

        QImage picture(32, 24, QImage::Format_RGB32);
        picture.fill(Qt::blue);
        const QString imagePath = dir.filePath(QStringLiteral("장면.png"));
        QVERIFY(picture.save(imagePath));
        const QString element = control->uploadImage(imagePath);
        const QString prefix = QStringLiteral("<img width=\"32\" height=\"24\" src=\"") + server.origin()
                               + QStringLiteral("/morlith/images/");
        QVERIFY2(element.startsWith(prefix), qPrintable(element));
        QNetworkAccessManager manager;
        std::unique_ptr<QNetworkReply> reply(manager.get(QNetworkRequest(
            QUrl(server.origin() + QStringLiteral("/morlith/images/") + element.mid(prefix.size()).section('"', 0, 0)))));
        QTRY_VERIFY(reply->isFinished());
        QCOMPARE(QImage::fromData(reply->readAll()).size(), QSize(32, 24));
    }
};

QTEST_MAIN(StandinMorlithTest)
#include "tst_standinmorlith.moc"
