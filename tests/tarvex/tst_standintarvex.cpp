// The stand-in site's Tarvex endpoints serve the real control: the demo
// login, a registration that reaches the recording upload client, an image
// upload, and the signed installer download.

#include "ClientClassStore.h"
#include "ContentData.h"
#include "DialogAnswerer.h"
#include "FakeHttpServer.h"
#include "ImplementationConfig.h"
#include "InstallDownloadDialog.h"
#include "StandinRoutes.h"
#include "TrustVerification.h"
#include "UploadClientHost.h"
#include "kxwTarvexControl.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QtTest>

class StandinTarvexTest : public QObject {
    Q_OBJECT
private:
    fakehttp::Server server;
    QTemporaryDir dir;
    StandinContext context;
    QString storePath;
    QString callLog;

    std::unique_ptr<kxwTarvexControl> newControl()
    {
        auto control = std::make_unique<kxwTarvexControl>();
        control->uploadControl()->setClassStore(ClientClassStore(storePath));
        return control;
    }
    QByteArray fileContent(const QString &path) const
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        QVERIFY(server.start());
        context.origin = server.origin();
        context.dataDir = dir.filePath(QStringLiteral("data"));
        QVERIFY(QDir().mkpath(context.dataDir));
        registerStandinRoutes(server, context);
        ImplementationConfig::instance().setValue(QStringLiteral("hosts/tarvex"), server.origin());
        ImplementationConfig::instance().setValue(QStringLiteral("hosts/update"), server.origin());

        storePath = dir.filePath(QStringLiteral("clients.ini"));
        callLog = dir.filePath(QStringLiteral("calls.log"));
        QVERIFY(ClientClassStore(storePath).registerClient(
            QString::fromLatin1(kxwTarvexControl::UploadClientClassId),
            QStringLiteral(TOOLS_DIR "/recording-upload-client"), {QStringLiteral("--log"), callLog}));
    }

    void wrongPasswordIsRefused()
    {
        auto control = newControl();
        QString nickname, message;
        QVERIFY(!control->login(context.userId, QStringLiteral("wrong"), nickname, message));
        QCOMPARE(message, QStringLiteral("아이디 또는 비밀번호가 일치하지 않습니다.\n"));
    }

    void registrationNeedsTheLogin()
    {
        auto control = newControl();
        dialogsupport::DialogAnswerer answerer;
        answerer.pressButton(QStringLiteral("positiveButton"));
        auto content = QSharedPointer<CONTENT_DATA>::create();
        content->path = QFileInfo(dir.filePath(QStringLiteral("calls.log"))).absolutePath();
        content->title = QStringLiteral("제목");
        QVERIFY(!control->registerContent(content));
        QCOMPARE(answerer.messages(), QStringList{QStringLiteral("로그인이 필요합니다.\n")});
    }

    // Login, registration and image upload with one control, as the
    // uploader does it.
    void demoAccountRegistersAndUploads()
    {
        auto control = newControl();
        QString nickname, message;
        QVERIFY(control->login(context.userId, context.password, nickname, message));
        QCOMPARE(nickname, QStringLiteral("데모 판매자"));

        const QString folder = dir.filePath(QStringLiteral("item"));
        QVERIFY(QDir().mkpath(folder));
        QFile movie(folder + QStringLiteral("/clip.mp4"));
        QVERIFY(movie.open(QIODevice::WriteOnly) && movie.write(QByteArray(4096, 'v')) == 4096);
        movie.close();
        auto content = QSharedPointer<CONTENT_DATA>::create();
        content->path = folder;
        content->scanFiles();
        content->title = QStringLiteral("데모 등록");
        content->mainCateCode = QStringLiteral("C10");
        content->subCateCode = QStringLiteral("C1010");
        QVERIFY(control->registerContent(content));

        // The client takes the call after registerContent has returned.
        QTRY_VERIFY(fileContent(callLog).endsWith('\n'));
        const QJsonArray arguments =
            QJsonDocument::fromJson(fileContent(callLog).trimmed()).object().value("arguments").toArray();
        QCOMPARE(arguments.size(), 4);
        QCOMPARE(arguments[0].toString(), context.userId);
        QVERIFY(!arguments[1].toString().isEmpty());
        QVERIFY(arguments[1].toString() != context.password);
        QCOMPARE(arguments[2].toString(), QStringLiteral("C10"));
        QCOMPARE(arguments[3].toString(), QStringLiteral("1000"));
        QVERIFY(fileContent(context.dataDir + QStringLiteral("/tarvex/registrations.jsonl"))
                    .contains(QStringLiteral("데모 등록").toUtf8()));

        const QByteArray png = QByteArray::fromBase64(
            "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==");
        const QString image = folder + QStringLiteral("/../장면 1.png");
        QFile imageFile(image);
        QVERIFY(imageFile.open(QIODevice::WriteOnly) && imageFile.write(png) == png.size());
        imageFile.close();
        const QString fragment = control->uploadImage(image);
        const QString src = server.origin() + QStringLiteral("/tarvex/images/1____1.png");
        QCOMPARE(fragment, QStringLiteral("<div style=\"padding:5px;\"><img width=\"100%\" title=\"장면 1.png\" src=\"")
                               + src + QStringLiteral("\"></div>"));
        QNetworkAccessManager manager;
        std::unique_ptr<QNetworkReply> reply(manager.get(QNetworkRequest(QUrl(src))));
        QTRY_VERIFY(reply->isFinished());
        QCOMPARE(reply->readAll(), png);
    }

    // The stand-in's installer passes the check with the stand-in's signer
    // and runs with "/AUTO".
    void signedInstallerRuns()
    {
        QNetworkAccessManager manager;
        std::unique_ptr<QNetworkReply> signer(
            manager.get(QNetworkRequest(QUrl(server.url(QStringLiteral("/__standin/installer_signer"))))));
        QTRY_VERIFY(signer->isFinished());
        ImplementationConfig::instance().setValue(QString::fromLatin1(InstallDownloadDialog::InstallerSignerSetting),
                                                  QString::fromLatin1(signer->readAll().trimmed()));

        InstallDownloadDialog dialog(QUrl(server.url(QStringLiteral("/yomdar/tarvex_ym_setup.exe"))),
                                     QStringLiteral("1.0.0.1"));
        dialog.show();
        QTRY_COMPARE_WITH_TIMEOUT(dialog.result(), int(QDialog::Accepted), 10000);
        QTRY_VERIFY(fileContent(context.dataDir + QStringLiteral("/installer-runs.log"))
                        .contains("installer started with: /AUTO"));
        QDir(QFileInfo(dialog.filePath()).absolutePath()).removeRecursively();
    }
};

QTEST_MAIN(StandinTarvexTest)
#include "tst_standintarvex.moc"
