// The stand-in site's Tarvex endpoints serve the real control: the demo
// login, a registration that reaches the recording upload client, an image
// upload, and the signed installer download.

#include "ContentData.h"
#include "DialogAnswerer.h"
#include "ImplementationConfig.h"
#include "InstallDownloadDialog.h"
#include "SiteControlFixtures.h"
#include "StandinFixture.h"
#include "TrustVerification.h"
#include "UploadClientHost.h"
#include "kxwTarvexControl.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

class StandinTarvexTest : public QObject {
    Q_OBJECT
private:
    StandinSiteFixture standin;
    QString callLog;

    std::unique_ptr<kxwTarvexControl> newControl() { return controlUsing<kxwTarvexControl>(standin.clients.store()); }
    // A file that does not exist yet reads as empty, so the polling checks can start before
    // another process has created it.
    QByteArray fileContent(const QString &path) const
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private slots:
    void initTestCase()
    {
        // A failure here makes Qt Test skip all the other slots, so they can rely on a running
        // site and a registered client.
        QVERIFY(standin.start({"tarvex", "update"}, {kxwTarvexControl::UploadClientClassId}));
        callLog = standin.clients.logPath();
    }

    void wrongPasswordIsRefused()
    {
        auto control = newControl();
        QString nickname, message;
        QVERIFY(!control->login(standin.context.userId, QStringLiteral("wrong"), nickname, message));
        QCOMPARE(message, QStringLiteral("아이디 또는 비밀번호가 일치하지 않습니다.\n"));
    }

    void registrationNeedsTheLogin()
    {
        auto control = newControl();
        // The answerer has to exist before registerContent, which shows its message in a dialog
        // and would otherwise wait for a user.
        dialogsupport::DialogAnswerer answerer;
        answerer.pressButton(QStringLiteral("positiveButton"));
        auto content = QSharedPointer<CONTENT_DATA>::create();
        // Only the folder part of this path is used, so the item points at the fixture's own
        // directory.
        content->path = QFileInfo(standin.dir.filePath(QStringLiteral("calls.log"))).absolutePath();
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
        QVERIFY(control->login(standin.context.userId, standin.context.password, nickname, message));
        QCOMPARE(nickname, QStringLiteral("데모 판매자"));

        const QString folder = standin.dir.filePath(QStringLiteral("item"));
        writeItemFile(folder + QStringLiteral("/clip.mp4"), QByteArray(4096, 'v'));
        QVERIFY(control->registerContent(
            contentItem(folder, QStringLiteral("데모 등록"), QStringLiteral("C10"), QStringLiteral("C1010"))));

        // The client takes the call after registerContent has returned.
        QTRY_VERIFY(fileContent(callLog).endsWith('\n'));
        // The log is parsed as one JSON document, which works only while it holds a single call: a
        // second line would make the parse fail and leave the array empty. The wait for the final
        // line break above ensures that the line is complete.
        const QJsonArray arguments =
            QJsonDocument::fromJson(fileContent(callLog).trimmed()).object().value("arguments").toArray();
        QCOMPARE(arguments.size(), 4);
        QCOMPARE(arguments[0].toString(), standin.context.userId);
        QVERIFY(!arguments[1].toString().isEmpty());
        // The client must be given some value here, but not the password that the user logged in
        // with.
        QVERIFY(arguments[1].toString() != standin.context.password);
        QCOMPARE(arguments[2].toString(), QStringLiteral("C10"));
        QCOMPARE(arguments[3].toString(), QStringLiteral("1000"));
        QVERIFY(fileContent(standin.context.dataDir + QStringLiteral("/tarvex/registrations.jsonl"))
                    .contains(QStringLiteral("데모 등록").toUtf8()));

        const QByteArray png = tinyPng();
        // The ".." puts the image beside the item folder, not in it. Its name has a blank and
        // Korean letters: the title keeps them, while the address uses a plain ASCII name.
        const QString image = writeItemFile(folder + QStringLiteral("/../장면 1.png"), png);
        const QString fragment = control->uploadImage(image);
        const QString src = standin.server.origin() + QStringLiteral("/tarvex/images/1____1.png");
        QCOMPARE(fragment, QStringLiteral("<div style=\"padding:5px;\"><img width=\"100%\" title=\"장면 1.png\" src=\"")
                               + src + QStringLiteral("\"></div>"));
        // Fetching the image back shows that its bytes reached the site unchanged.
        QCOMPARE(standin.fetch(QStringLiteral("/tarvex/images/1____1.png")), png);
    }

    // The stand-in's installer passes the check with the stand-in's signer
    // and runs with "/AUTO".
    void signedInstallerRuns()
    {
        const QByteArray signer = standin.fetch(QStringLiteral("/__standin/installer_signer"));
        QVERIFY(!signer.isEmpty());
        // Set before the dialog is made, so that the downloaded file is checked against this
        // signer. The reply is trimmed because a line break at its end would become part of the
        // setting.
        ImplementationConfig::instance().setValue(QString::fromLatin1(InstallDownloadDialog::InstallerSignerSetting),
                                                  QString::fromLatin1(signer.trimmed()));

        InstallDownloadDialog dialog(QUrl(standin.server.url(QStringLiteral("/yomdar/tarvex_ym_setup.exe"))),
                                     QStringLiteral("1.0.0.1"));
        dialog.show();
        // The dialog is shown, not executed, so this wait runs the event loop in which the
        // download proceeds. A dialog that has not finished has the result 0, which differs from
        // Accepted.
        QTRY_COMPARE_WITH_TIMEOUT(dialog.result(), int(QDialog::Accepted), 10000);
        QTRY_VERIFY(fileContent(standin.context.dataDir + QStringLiteral("/installer-runs.log"))
                        .contains("installer started with: /AUTO"));
        // Removes the whole folder around the downloaded file, not just the file.
        QDir(QFileInfo(dialog.filePath()).absolutePath()).removeRecursively();
    }
};

QTEST_MAIN(StandinTarvexTest)
#include "tst_standintarvex.moc"
