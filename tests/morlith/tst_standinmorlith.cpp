// The stand-in site's Morlith endpoints serve the real control: the demo
// login, a registration that drives the recording upload client and then
// shows in the content list, bump-up and an image upload.

#include "ContentData.h"
#include "SiteControlFixtures.h"
#include "StandinFixture.h"
#include "UploadClientHost.h"
#include "kxMorlithControl.h"

#include <QImage>
#include <QJsonArray>
#include <QtTest>
#include <memory>

// The two tests share one running site but build their own controls. The longer one is a single
// chain: the listing, the bump-up and the expected index 1000 depend on the registration made
// before them, so its steps can't be reordered.
class StandinMorlithTest : public QObject {
    Q_OBJECT
private:
    StandinSiteFixture standin;

    std::unique_ptr<kxMorlithControl> newControl() { return controlUsing<kxMorlithControl>(standin.clients.store()); }

private slots:
    void initTestCase()
    {
        // The site and the upload client's class id are set up once, before any control exists.
        // registerContent needs that client to be registered in the store which newControl() hands
        // over.
        QVERIFY(standin.start({"morlith", "morlith_list", "morlith_image"}, {kxMorlithControl::UploadClientClassId}));
    }

    void wrongPasswordIsRefused()
    {
        QString nickname, message;
        QVERIFY(!newControl()->login(standin.context.userId, QStringLiteral("wrong"), nickname, message));
        QCOMPARE(message, QStringLiteral("아이디 또는 비밀번호가 일치하지 않습니다."));
    }

    void demoAccountRegistersListsBumpsAndUploads()
    {
        auto control = newControl();
        QString nickname, message;
        QVERIFY(control->login(standin.context.userId, standin.context.password, nickname, message));
        QCOMPARE(nickname, QStringLiteral("데모 판매자"));
        QVERIFY(control->checkBoldItem());

        // The blank, percent sign, ampersand and Korean letter in the folder name would expose a
        // path that is encoded twice or split on its way to the client. The title below does the
        // same for the form.
        const QString folder = standin.dir.filePath(QStringLiteral("item 50% & 더"));
        writeItemFile(folder + QStringLiteral("/clip.mp4"), QByteArray(4096, 'v'));
        writeItemFile(folder + QStringLiteral("/sub/notes.txt"), "notes");
        auto content = contentItem(folder, QStringLiteral("데모 등록 50% + & ="), QStringLiteral("B1"),
                                   QStringLiteral("M11"));
        content->titleBold = true;
        QVERIFY(control->registerContent(content));
        // The calls are read from the client's log, which may still be growing when
        // registerContent returns. QTRY_COMPARE keeps polling until four have arrived or its time
        // runs out.
        QTRY_COMPARE(standin.clients.calls().size(), 4);
        QStringList methods;
        for (const QJsonObject &call : standin.clients.calls())
            methods << call.value("method").toString();
        // The two UpLoadInfo calls match the two files written above, one of them in a subfolder.
        // UpLoadInit has to come before them and UpLoadEnd after them.
        QCOMPARE(methods, (QStringList{"UpLoadInit", "UpLoadInfo", "UpLoadInfo", "UpLoadEnd"}));
        QCOMPARE(standin.clients.calls().last().value("arguments").toArray().first().toString(), standin.context.userId);

        QStringList listed;
        const auto collect = [&listed](QString idx, int state, QString title, QString, int, int) {
            listed << QStringLiteral("%1 %2 %3").arg(idx).arg(state).arg(title);
        };
        QVERIFY(control->listContents(QStringLiteral("B1"), QString(), QStringLiteral("데모"), 10, collect));
        // The title must come back character for character, which shows that "%", "+", "&" and "="
        // survived both the form and the listing. The index is the one that bumpUp is given below.
        QCOMPARE(listed, QStringList{QStringLiteral("1000 2 데모 등록 50% + & =")});
        QVERIFY(!control->listContents(QStringLiteral("B9"), QString(), QString(), 10, collect));

        QVERIFY(control->bumpUp(QStringLiteral("1000"), message));
        QCOMPARE(message, QStringLiteral("처리 완료"));
        QVERIFY(!control->bumpUp(QStringLiteral("9999"), message));
        QCOMPARE(message, QStringLiteral("해당 게시물이 없습니다."));

        // Width and height differ, so swapping them in the element or in the stored picture would
        // fail the checks below.
        QImage picture(32, 24, QImage::Format_RGB32);
        picture.fill(Qt::blue);
        const QString imagePath = standin.dir.filePath(QStringLiteral("장면.png"));
        QVERIFY(picture.save(imagePath));
        const QString element = control->uploadImage(imagePath);
        const QString prefix = QStringLiteral("<img width=\"32\" height=\"24\" src=\"") + standin.server.origin()
                               + QStringLiteral("/morlith/images/");
        QVERIFY2(element.startsWith(prefix), qPrintable(element));
        // The element continues after the prefix with the stored name and a closing quote. Cutting
        // at that quote leaves the name, and fetching it proves that the picture itself was
        // stored, not just announced.
        const QString stored = element.mid(prefix.size()).section('"', 0, 0);
        QCOMPARE(QImage::fromData(standin.fetch(QStringLiteral("/morlith/images/") + stored)).size(), QSize(32, 24));
    }
};

QTEST_MAIN(StandinMorlithTest)
#include "tst_standinmorlith.moc"
