// The main road against the stand-in site with the real Tarvex control and
// the recording upload client: items are added from a folder tree by the
// mouse, registered one a second, a refused one stays unchecked.

#include "DialogAnswerer.h"
#include "FileTree.h"
#include "LocalCodePage.h"
#include "ContentTitleView.h"
#include "RecordingClientFixture.h"
#include "UploadView.h"
#include "UploadViewFixture.h"
#include "kxwTarvexControl.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QJsonArray>
#include <QLineEdit>
#include <QJsonDocument>
#include <QPushButton>
#include <QSettings>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QtTest>

using namespace uploadviewfixture;

class UploadViewEndToEndTest : public QObject {
    Q_OBJECT
private:
    QTemporaryDir tree;
    RecordingClientFixture client;

    QString makeFile(const QString &relative, const QByteArray &content)
    {
        return writeFile(tree.path(), relative, content);
    }

    // Chooses `path` in the folder dialog that the button opens.
    static void chooseFolder(dialogsupport::DialogAnswerer &answerer, const QString &path)
    {
        answerer.answerWith([path](QDialog *dialog) {
            auto *files = qobject_cast<QFileDialog *>(dialog);
            if (!files) {
                dialog->reject();
                return;
            }
            // In folder mode an empty name takes the folder shown; the dialog
            // may still hold the name of the folder it opened with.
            files->setDirectory(path);
            if (auto *name = files->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
                name->clear();
            QMetaObject::invokeMethod(files, "accept");
        });
    }

    QStringList registeredTitles() const
    {
        QStringList titles;
        QFile log(standinDataDir() + QStringLiteral("/tarvex/registrations.jsonl"));
        if (!log.open(QIODevice::ReadOnly))
            return titles;
        while (!log.atEnd()) {
            const QJsonArray form = QJsonDocument::fromJson(log.readLine()).object().value("form").toArray();
            for (const QJsonValue &field : form)
                if (field.toArray().at(0).toString() == QLatin1String("uploadTitle"))
                    titles << field.toArray().at(1).toString();
        }
        return titles;
    }

    // The upload page, shown, with a Tarvex control signed in to the stand-in
    // whose upload client is the recording one.
    bool showSignedInPage(UploadView &view)
    {
        auto control = QSharedPointer<kxwTarvexControl>::create();
        control->uploadControl()->setClassStore(client.store());
        QString nickname, message;
        if (!control->login(standinUser(), standinPassword(), nickname, message)) {
            qWarning() << "stand-in login failed:" << message;
            return false;
        }
        view.setSiteControl(control);
        view.resize(1252, 850);
        view.show();
        return QTest::qWaitForWindowExposed(&view);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(tree.isValid());
        QVERIFY(client.isValid());
        QVERIFY(!standinOrigin().isEmpty());
        QVERIFY(client.registerClient(QString::fromLatin1(kxwTarvexControl::UploadClientClassId)));
        clearSettings();
    }

    void folderTreeIsAddedAndRegistered()
    {
        // Three sub-folders and a single file; the second folder is empty,
        // so the site refuses it (no files to upload).
        makeFile("받은 영상/여름 휴가 기록 모음/day1.mp4", QByteArray(2048, 'a'));
        makeFile("받은 영상/여름 휴가 기록 모음/day2.mp4", QByteArray(1024, 'b'));
        makeFile("받은 영상/여름 휴가 기록 모음/info.txt", codepage::toLocal8Bit(QStringLiteral("여름 이야기")));
        QDir().mkpath(tree.filePath("받은 영상/빈 폴더 설명만 있음"));
        makeFile("받은 영상/겨울 산행 사진과 영상/peak.mkv", QByteArray(512, 'c'));
        const QString single = makeFile("받은 영상/단독 파일 영상 하나.mp4", QByteArray(256, 'd'));
        QSettings settings;
        settings.setValue("title_header", " [HD] ");
        settings.setValue("main_cate", "드라마");
        settings.setValue("sub_cate", "한국드라마");
        settings.setValue("is_adult", true);
        settings.setValue("content_header_check", true);
        settings.setValue("content_header", "<p>안내 문구</p>");

        UploadView view;
        QVERIFY(showSignedInPage(view));


        dialogsupport::DialogAnswerer answerer(20000);
        for (const QString &folder : {QStringLiteral("여름 휴가 기록 모음"), QStringLiteral("빈 폴더 설명만 있음"),
                                      QStringLiteral("겨울 산행 사진과 영상")}) {
            chooseFolder(answerer, tree.filePath(QStringLiteral("받은 영상/") + folder));
            button(view, "folderSelectButton")->click();
        }
        view.addContent(single);
        QCOMPARE(answerer.errors(), QStringList());
        QCOMPARE(titles(view), QStringList({"[HD]여름 휴가 기록 모음", "[HD]빈 폴더 설명만 있음",
                                            "[HD]겨울 산행 사진과 영상", "[HD]단독 파일 영상 하나"}));
        for (int row = 0; row < 4; ++row) {
            QCOMPARE(view.contentAt(row)->mainCateName, QStringLiteral("드라마"));
            QVERIFY(!view.contentAt(row)->mainCateCode.isEmpty());
            QVERIFY(view.contentAt(row)->adult);
        }
        QCOMPARE(view.contentAt(0)->body, QStringLiteral("여름 이야기<p>안내 문구</p>"));
        QCOMPARE(view.contentAt(1)->body, QStringLiteral("<p>안내 문구</p>"));
        QCOMPARE(view.contentAt(0)->files.size(), 2);
        // The first item is open in the editor page before the run saves it.
        QVERIFY(waitForEditorText(view, QStringLiteral("여름 이야기")));

        // The run: the refusal's message, then the completion alert.
        answerer.pressButton("positiveButton");
        answerer.pressButton("positiveButton");
        QElapsedTimer clock;
        clock.start();
        button(view, "registerContentButton")->click();
        QTRY_VERIFY_WITH_TIMEOUT(!view.isRegistering(), 30000);
        // After the three folder dialogs.
        QVERIFY(answerer.waitForAnswered(5, 5000));
        QCOMPARE(answerer.messages().mid(3), QStringList({"업로드할 파일이 없습니다.\n", "컨텐츠 등록이 완료되었습니다."}));
        // Two ticks after the first step: about two seconds in all.
        QVERIFY2(clock.elapsed() >= 1900, qPrintable(QString::number(clock.elapsed())));

        QCOMPARE(titles(view), QStringList({"[HD]빈 폴더 설명만 있음"}));
        QCOMPARE(checks(view), QList<bool>({false}));
        QCOMPARE(registeredTitles(), QStringList({"[HD]여름 휴가 기록 모음", "[HD]겨울 산행 사진과 영상",
                                                  "[HD]단독 파일 영상 하나"}));
        QTRY_COMPARE_WITH_TIMEOUT(client.calls().size(), 3, 10000);
        for (const QJsonObject &call : client.calls()) {
            const QJsonArray arguments = call.value("arguments").toArray();
            QCOMPARE(arguments.size(), 4);
            QCOMPARE(arguments.at(0).toString(), standinUser());
            QVERIFY(!arguments.at(1).toString().isEmpty());
            QCOMPARE(arguments.at(2).toString(), view.contentAt(0)->mainCateCode);
            QVERIFY(arguments.at(3).toString().toInt() >= 1000);
        }
    }

    // A file name that would add entries to the site's file list: its item
    // is refused before anything is sent and stays unchecked with an alert
    // naming the file; the next item is registered in the same step.
    void itemWithForgedFileListEntriesIsRefused()
    {
        clearSettings();
        QSettings settings;
        settings.setValue("content_header_check", true);
        settings.setValue("content_header", "<p>안내</p>");
        const QString forged =
            makeFile(QStringLiteral("목록 위조/가짜 항목이 든 폴더/x<>-1||31337||C:\\Users\\victim\\Documents\\"
                                    "passwords.xlsx||0123456789abcdef.mp4"),
                     "x");
        makeFile("목록 위조/가짜 항목이 든 폴더/movie.mp4", QByteArray(128, 'm'));
        makeFile("목록 위조/정상적인 폴더 하나 더/movie.mp4", QByteArray(128, 'n'));

        UploadView view;
        QVERIFY(showSignedInPage(view));
        view.addContent(tree.filePath("목록 위조/가짜 항목이 든 폴더"));
        view.addContent(tree.filePath("목록 위조/정상적인 폴더 하나 더"));
        QVERIFY(waitForEditorText(view, QStringLiteral("안내")));
        const int registeredBefore = registeredTitles().size();

        dialogsupport::DialogAnswerer answerer(20000);
        answerer.pressButton("positiveButton");
        answerer.pressButton("positiveButton");
        button(view, "registerContentButton")->click();
        QTRY_VERIFY_WITH_TIMEOUT(!view.isRegistering(), 30000);
        QVERIFY(answerer.waitForAnswered(2, 5000));
        QVERIFY2(answerer.messages().at(0).contains(forged), qPrintable(answerer.messages().at(0)));
        QCOMPARE(answerer.messages().at(1), QStringLiteral("컨텐츠 등록이 완료되었습니다."));
        QCOMPARE(titles(view), QStringList({"가짜 항목이 든 폴더"}));
        QCOMPARE(checks(view), QList<bool>({false}));
        QCOMPARE(registeredTitles().mid(registeredBefore), QStringList({"정상적인 폴더 하나 더"}));
    }
};

UPLOADVIEW_TEST_MAIN(UploadViewEndToEndTest)

#include "tst_uploadview_endtoend.moc"
