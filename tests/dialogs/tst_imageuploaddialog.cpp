// The image-attachment dialog: size limit, drops, order buttons, row moves
// and uploads in the order shown, with the real Tarvex control once.

#include "DialogAnswerer.h"
#include "FakeHttpServer.h"
#include "FifoTrap.h"
#include "ImageListView.h"
#include "ImageUploadDialog.h"
#include "ImplementationConfig.h"
#include "RecordingSiteControl.h"
#include "kxwTarvexControl.h"

#include <QApplication>
#include <QDropEvent>
#include <QImage>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QtTest>

class ImageUploadDialogTest : public QObject {
    Q_OBJECT
private:
    // One folder serves all the tests and is removed with the test object. A file name used twice
    // is overwritten, as with order0.png, which each data row of the button test writes again.
    QTemporaryDir work;

    // The format is passed explicitly, so the content is PNG whatever the name says. That lets the
    // drop test use names such as "UPPER.JPG" and "jpg", for which no format, or a different one,
    // would follow from the suffix.
    QString picture(const QString &name, QColor colour = Qt::red)
    {
        const QString path = work.filePath(name);
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(colour);
        image.save(path, "PNG");
        return path;
    }
    // Sets the length without writing any content, so a file of several mebibytes costs little.
    // The result never decodes as a picture, which suits tests that look only at size or name.
    QString fileOfSize(const QString &name, qint64 size)
    {
        const QString path = work.filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.resize(size);
        return path;
    }
    // The cast gives null if the list ever uses another model class, and the callers dereference
    // the result unchecked. A change of model type in the dialog therefore has to be followed
    // here.
    static QStandardItemModel *modelOf(ImageUploadDialog &dialog)
    {
        return qobject_cast<QStandardItemModel *>(dialog.findChild<ImageListView *>()->model());
    }
    // Reads the paths from the top row down, so the result stands for the order the user sees.
    static QStringList pathsOf(ImageUploadDialog &dialog)
    {
        QStringList paths;
        QStandardItemModel *model = modelOf(dialog);
        for (int row = 0; row < model->rowCount(); ++row)
            paths << model->item(row)->data(ImageUploadDialog::PathRole).toString();
        return paths;
    }
    static QPushButton *button(ImageUploadDialog &dialog, const char *name)
    {
        return dialog.findChild<QPushButton *>(QLatin1String(name));
    }
    // The enter event must come first: accepting it makes the widget the current drag target, and
    // without one the drop would not be delivered. Both events only point at the local data, which
    // is enough because sendEvent() returns after they are handled.
    static void dropUrls(QWidget *target, const QList<QUrl> &urls, QPoint pos = QPoint(10, 10))
    {
        QMimeData data;
        data.setUrls(urls);
        QDragEnterEvent enter(pos, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        QDropEvent drop(pos, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &drop);
    }

    // A synthetic drop reaches a widget only through the drag manager's
    // current target, which a drag from outside the list cannot set for an
    // internal-move view: the view's handler is called directly.
    static void dropOn(ImageListView *view, QDropEvent *event)
    {
        // Reached through a member pointer: the view is no Access, so a cast
        // to one would be undefined.
        struct Access : ImageListView {
            using ImageListView::dropEvent;
        };
        (view->*(&Access::dropEvent))(event);
    }

private slots:
    // A failure here makes Qt Test skip the test functions, which could not write their files
    // without the folder.
    void initTestCase() { QVERIFY(work.isValid()); }

    void sizeLimitIsFiveMebibytes()
    {
        ImageUploadDialog dialog;
        // The limit is inclusive: 5 * 1024 * 1024 = 5242880 bytes still gets a row, and the file
        // below, one byte larger, is refused.
        dialog.addImage(fileOfSize(QStringLiteral("exact.jpg"), 5242880));
        QCOMPARE(modelOf(dialog)->rowCount(), 1);

        // The answer is queued before addImage(), since the alert may run its own event loop
        // inside that call. If it does, waitForAnswered() finds the count reached and returns at
        // once; otherwise it spins the loop until the alert has been answered.
        dialogsupport::DialogAnswerer answerer;
        answerer.pressButton(QStringLiteral("positiveButton"));
        dialog.addImage(fileOfSize(QStringLiteral("큰 사진.jpg"), 5242881));
        QVERIFY(answerer.waitForAnswered(1));
        // The alert shows the bare file name without its folder, and a name with Korean letters
        // and a space has to come through unchanged.
        QCOMPARE(answerer.messages().value(0),
                 QStringLiteral("파일: 큰 사진.jpg\n이미지 파일 용량이 5MB를 초과 하였습니다."));
        QCOMPARE(modelOf(dialog)->rowCount(), 1);
    }

    void rowHoldsAScaledIconAndThePath()
    {
        ImageUploadDialog dialog;
        const QString path = picture(QStringLiteral("row.png"));
        dialog.addImage(path);
        QStandardItem *item = modelOf(dialog)->item(0);
        // The row has no caption at all, not even an empty one; the path is found only under its
        // own role.
        QVERIFY(!item->data(Qt::DisplayRole).isValid());
        QCOMPARE(item->data(ImageUploadDialog::PathRole).toString(), path);
        // The icon is exactly 172 by 128. Scaling the 40 by 30 source in proportion to a height of
        // 128 would give a width of about 171, so this also pins down that the full cell size is
        // filled.
        QVERIFY(item->icon().availableSizes().contains(QSize(172, 128)));
        // A file that is no picture still gets its row.
        dialog.addImage(fileOfSize(QStringLiteral("broken.png"), 10));
        QCOMPARE(modelOf(dialog)->rowCount(), 2);
    }

    // Only regular files whose suffix is exactly a picture type, in any
    // letter case, are taken; a link counts as what it points at. A FIFO
    // named like a picture is never opened (it would block the dialog).
    void dropsTakeRegularPictureFilesOnly()
    {
        testfixtures::FifoTrap fifo(3000, QString(), QStringLiteral("pipe.png"));
        QVERIFY(fifo.isValid());
        const QString upper = picture(QStringLiteral("UPPER.JPG"));
        const QString linked = work.filePath(QStringLiteral("link.gif"));
        QVERIFY(QFile::link(picture(QStringLiteral("target.gif")), linked));
        const QString linkToFifo = work.filePath(QStringLiteral("fifo-link.png"));
        QVERIFY(QFile::link(fifo.path(), linkToFifo));
        const QString folder = work.filePath(QStringLiteral("folder.jpeg"));
        QVERIFY(QDir().mkpath(folder));
        const QStringList refused = {fileOfSize(QStringLiteral("notes.txt"), 3), picture(QStringLiteral("odd.xpngx")),
                                     picture(QStringLiteral("jpg")), picture(QStringLiteral("x.png.txt")),
                                     fifo.path(), linkToFifo, folder};
        ImageUploadDialog dialog;
        QList<QUrl> urls = {QUrl::fromLocalFile(upper), QUrl::fromLocalFile(linked)};
        for (const QString &path : refused)
            urls << QUrl::fromLocalFile(path);
        dropUrls(&dialog, urls);
        QVERIFY(!fifo.sprung());
        QCOMPARE(pathsOf(dialog), QStringList({upper, linked}));
        QVERIFY(dialog.findChild<QLabel *>(QStringLiteral("imageListEmptyLabel"))->isHidden());
    }

    // The same rule for the paths the file dialog returns (its filter
    // offers pictures, but a typed name or a FIFO still comes back), which
    // go to addImage.
    void addImageTakesRegularPictureFilesOnly_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("taken");
        QTest::newRow("picture") << "chosen.PNG" << true;
        QTest::newRow("fifo named like a picture") << "pipe.png" << false;
        QTest::newRow("picture suffix inside the name") << "x.png.txt" << false;
    }
    void addImageTakesRegularPictureFilesOnly()
    {
        QFETCH(QString, name);
        QFETCH(bool, taken);
        testfixtures::FifoTrap fifo(3000, QString(), QStringLiteral("pipe.png"));
        QVERIFY(fifo.isValid());
        const QString path = name == QLatin1String("pipe.png") ? fifo.path() : picture(name);
        ImageUploadDialog dialog;
        dialog.addImage(path);
        QVERIFY(!fifo.sprung());
        QCOMPARE(pathsOf(dialog), taken ? QStringList{path} : QStringList{});
    }

    // Up needs a row above the current one and down needs a row below it, so a single picture
    // enables neither button.
    void orderButtonsFollowTheCurrentRow_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("current");
        QTest::addColumn<bool>("up");
        QTest::addColumn<bool>("down");
        QTest::newRow("one row") << 1 << 0 << false << false;
        QTest::newRow("middle of three") << 3 << 1 << true << true;
        QTest::newRow("first of three") << 3 << 0 << false << true;
        QTest::newRow("last of three") << 3 << 2 << true << false;
    }
    void orderButtonsFollowTheCurrentRow()
    {
        // Only the inputs are fetched; QTEST below looks up the expected value in the column it
        // names.
        QFETCH(int, rows);
        QFETCH(int, current);
        ImageUploadDialog dialog;
        for (int i = 0; i < rows; ++i)
            dialog.addImage(picture(QStringLiteral("order%1.png").arg(i)));
        auto *view = dialog.findChild<ImageListView *>();
        view->setCurrentIndex(modelOf(dialog)->index(current, 0));
        QTEST(button(dialog, "imageListUpButton")->isEnabled(), "up");
        QTEST(button(dialog, "imageListDownButton")->isEnabled(), "down");
    }

    void deletingTheLastRowShowsTheHint()
    {
        ImageUploadDialog dialog;
        dropUrls(&dialog, {QUrl::fromLocalFile(picture(QStringLiteral("only.png")))});
        auto *hint = dialog.findChild<QLabel *>(QStringLiteral("imageListEmptyLabel"));
        QVERIFY(hint->isHidden());
        auto *view = dialog.findChild<ImageListView *>();
        view->setCurrentIndex(modelOf(dialog)->index(0, 0));
        button(dialog, "imageUploadDelButton")->click();
        QCOMPARE(modelOf(dialog)->rowCount(), 0);
        QVERIFY(!hint->isHidden());
        // With no row left there is nothing to move, so the order button must be disabled as well.
        QVERIFY(!button(dialog, "imageListUpButton")->isEnabled());
    }

    // Uploads follow the order shown when "등록" is pressed.
    void uploadsFollowTheOrderShown()
    {
        ImageUploadDialog dialog;
        auto control = QSharedPointer<RecordingSiteControl>::create();
        dialog.setSiteControl(control);
        const QString a = picture(QStringLiteral("a.png")), b = picture(QStringLiteral("b.png"));
        const QString c = picture(QStringLiteral("c.png"));
        for (const QString &path : {a, b, c})
            dialog.addImage(path);
        auto *view = dialog.findChild<ImageListView *>();
        view->setCurrentIndex(modelOf(dialog)->index(2, 0));
        button(dialog, "imageListUpButton")->click();      // a c b
        // The current row travels with the moved picture, so a second press would move the same
        // picture again.
        QCOMPARE(view->currentIndex().row(), 1);
        view->setCurrentIndex(modelOf(dialog)->index(0, 0));
        button(dialog, "imageListDownButton")->click();    // c a b
        QCOMPARE(pathsOf(dialog), QStringList({c, a, b}));
        // The failing picture is the middle one of the final order, so the result shows whether
        // the uploads after a failure still run.
        control->failingImages << a;

        QTimer::singleShot(0, button(dialog, "imageUploadRegistrationButton"), &QPushButton::click);
        QCOMPARE(dialog.exec(), int(QDialog::Accepted));
        QCOMPARE(control->uploads, QStringList({c, a, b}));
        // A failed upload leaves an empty string in its place, so each position still matches the
        // picture uploaded there: c gives the first fragment, a the gap, b the third. The dialog
        // is accepted all the same, and the list is emptied, failed picture included.
        QCOMPARE(dialog.imageHtmlList, QStringList({"<img 1>", QString(), "<img 3>"}));
        QCOMPARE(modelOf(dialog)->rowCount(), 0);
    }

    // A picture dragged onto another takes its place; onto a blank part of
    // the list nothing changes.
    void draggingMovesARow()
    {
        ImageUploadDialog dialog;
        const QString a = picture(QStringLiteral("d1.png")), b = picture(QStringLiteral("d2.png"));
        const QString c = picture(QStringLiteral("d3.png"));
        for (const QString &path : {a, b, c})
            dialog.addImage(path);
        // The view has to be laid out before indexAt() and visualRect() give usable positions,
        // hence the wait for the window.
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto *view = dialog.findChild<ImageListView *>();
        QStandardItemModel *model = modelOf(dialog);
        view->setCurrentIndex(model->index(0, 0));
        // mimeData() hands ownership to the caller. Both drop events below borrow this object, so
        // it is deleted only at the end.
        QMimeData *data = model->mimeData({model->index(0, 0)});

        const QPoint blank(view->viewport()->width() - 5, view->viewport()->height() - 5);
        // Guards the test itself: if three icons ever filled the viewport to its corner, the drop
        // would land on a picture and prove nothing about blank space.
        QVERIFY(!view->indexAt(blank).isValid());
        QDropEvent onBlank(blank, Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
        dropOn(view, &onBlank);
        QCOMPARE(pathsOf(dialog), QStringList({a, b, c}));

        // Dropping row 0 on row 2 puts a where c was and moves the others up: a b c becomes b c a,
        // with a still current at row 2.
        const QPoint onThird = view->visualRect(model->index(2, 0)).center();
        QDropEvent drop(onThird, Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
        dropOn(view, &drop);
        QCOMPARE(pathsOf(dialog), QStringList({b, c, a}));
        QCOMPARE(view->currentIndex().row(), 2);
        // The drag's source must not also delete the row as after a move.
        QVERIFY(drop.dropAction() != Qt::MoveAction);
        delete data;
    }

    void emptyListAcceptsAtOnce()
    {
        ImageUploadDialog dialog;
        auto control = QSharedPointer<RecordingSiteControl>::create();
        dialog.setSiteControl(control);
        // Accepted does not promise a fragment: with no pictures the dialog closes the same way
        // and imageHtmlList stays empty.
        QTimer::singleShot(0, button(dialog, "imageUploadRegistrationButton"), &QPushButton::click);
        QCOMPARE(dialog.exec(), int(QDialog::Accepted));
        QVERIFY(dialog.imageHtmlList.isEmpty());
        QVERIFY(control->uploads.isEmpty());
    }

    void closeRejectsWithoutUploading()
    {
        ImageUploadDialog dialog;
        auto control = QSharedPointer<RecordingSiteControl>::create();
        dialog.setSiteControl(control);
        // One picture is waiting in the list, otherwise the check for no uploads would hold
        // trivially.
        dialog.addImage(picture(QStringLiteral("closed.png")));
        QTimer::singleShot(0, button(dialog, "imageUploadCloseButton"), &QPushButton::click);
        QCOMPARE(dialog.exec(), int(QDialog::Rejected));
        QVERIFY(control->uploads.isEmpty());
    }

    void buttonsKeepTheirTextsAsAccessibleNames()
    {
        ImageUploadDialog dialog;
        // The style sheet blanks the captions, as a skin with drawn buttons would, so the
        // accessible names must not depend on the visible text. Style sheets take effect on
        // polishing, which has to be forced because the dialog is not shown.
        dialog.setStyleSheet(QStringLiteral("QPushButton { qproperty-text: \"\"; }"));
        dialog.ensurePolished();
        const QHash<QString, QString> expected = {
            {"imageListUpButton", "순서 위로"},  {"imageListDownButton", "순서 아래로"},
            {"imageUploadAddButton", "이미지 추가"}, {"imageUploadDelButton", "이미지 삭제"},
            {"imageUploadRegistrationButton", "등록"}, {"imageUploadCloseButton", "닫기"}};
        for (auto it = expected.begin(); it != expected.end(); ++it)
            QCOMPARE(button(dialog, qPrintable(it.key()))->accessibleName(), it.value());
        QCOMPARE(dialog.size(), QSize(640, 528));
    }

    // The real Tarvex control against a fake site: the fragments carry the
    // site's answers in the order shown.
    void realControlUploadsInOrder()
    {
        fakehttp::Server server;
        QVERIFY(server.start());
        // The reply builds the image address from the file-name header of the request, so each
        // fragment tells which picture it came from.
        server.route("POST", "/html/upload/file_uploader_html5_seller.php", [&](const fakehttp::Request &r) {
            const QByteArray name = r.header("file-name");
            return fakehttp::Reply::json("{\"status\":\"200\",\"file_name\":\"" + name
                                         + "\",\"image_url\":\"" + server.url("/i/").toUtf8() + name + "\"}");
        });
        // Set before the control is created, so the fake host is in place whether the control
        // reads it on construction or on upload.
        ImplementationConfig::instance().setValue(QStringLiteral("hosts/tarvex"), server.origin());
        auto control = QSharedPointer<kxwTarvexControl>::create();
        ImageUploadDialog dialog;
        dialog.setSiteControl(control);
        dialog.addImage(picture(QStringLiteral("second.png")));
        dialog.addImage(picture(QStringLiteral("first.png")));
        // "first.png" is added second and then moved up, so uploading in the order of adding would
        // swap the two fragments and fail.
        auto *view = dialog.findChild<ImageListView *>();
        view->setCurrentIndex(modelOf(dialog)->index(1, 0));
        view->moveUp();
        QTimer::singleShot(0, button(dialog, "imageUploadRegistrationButton"), &QPushButton::click);
        QCOMPARE(dialog.exec(), int(QDialog::Accepted));
        QCOMPARE(dialog.imageHtmlList.size(), 2);
        QVERIFY2(dialog.imageHtmlList.at(0).contains("/i/first.png"), qPrintable(dialog.imageHtmlList.at(0)));
        QVERIFY2(dialog.imageHtmlList.at(1).contains("/i/second.png"), qPrintable(dialog.imageHtmlList.at(1)));
    }
};

// The moc include that follows is needed because the Q_OBJECT class is defined in this source file
// and not in a header.
QTEST_MAIN(ImageUploadDialogTest)
#include "tst_imageuploaddialog.moc"
