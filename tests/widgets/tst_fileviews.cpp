// The file list and the elided title views of file and content rows.
#include "ContentTitleView.h"
#include "FileList.h"
#include "FileTitleView.h"
#include "SharedUtilities.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTreeView>
#include <QtTest>

// The tests drive FileList and the two title views directly, without the upload window. Records
// are built in memory, shown through a FileList in a plain QTreeView, and compared with the
// model's rows and the CONTENT_DATA they came from. A row carries its record in ContentDataRole
// and a FileTitleView whose remove button comes out as a signal of the list with the row's item.
// The list only asks: the data changes when removeFile is called. The item pointer is declared as
// a meta type so that a signal spy can hold it.
Q_DECLARE_METATYPE(QStandardItem *)

namespace {

// Nothing is read from disk: the name is cut from the path text and the size is whatever the
// caller gives.
QSharedPointer<FILE_DATA> fileRecord(const QString &path, qint64 size)
{
    auto file = QSharedPointer<FILE_DATA>::create();
    file->path = path;
    file->name = QFileInfo(path).fileName();
    file->size = size;
    return file;
}

// Keeps the order of the files, so a comparison also notices a swapped pair.
QStringList paths(const CONTENT_DATA &content)
{
    QStringList list;
    for (const auto &file : content.files)
        list << file->path;
    return list;
}

} // namespace

class FileViewsTest : public QObject {
    Q_OBJECT
private slots:
    // A signal's argument types are looked up by name at run time, in this form without a space.
    void initTestCase() { qRegisterMetaType<QStandardItem *>("QStandardItem*"); }

    void listShowsEachFileWithItsSize()
    {
        QTreeView view;
        FileList list(&view, &view);
        QStandardItemModel *model = list.model();
        QCOMPARE(model->columnCount(), 2);
        QCOMPARE(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("파일 이름"));
        QCOMPARE(model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("용량"));
        QVERIFY(view.alternatingRowColors() && !view.rootIsDecorated());
        QVERIFY(!view.header()->sectionsMovable());
        QCOMPARE(view.columnWidth(0), 400);

        CONTENT_DATA content;
        content.files = {fileRecord("/v/a.mp4", 1500), fileRecord("/v/b.jpg", 10)};
        list.showFiles(content.files);
        list.showFiles(content.files); // refilled, not appended
        QCOMPARE(model->rowCount(), 2);
        // Shared pointers compare by address, so the row must hold the very same record and not an
        // equal copy.
        QCOMPARE(fileFromVariant(model->item(0)->data(ContentDataRole)), content.files[0]);
        QCOMPARE(model->item(0, 1)->text(), formatSize(1500));
        // The name is drawn by a widget on top of the cell, so the model supplies it separately
        // for screen readers.
        QCOMPARE(model->index(1, 0).data(Qt::AccessibleTextRole).toString(), QStringLiteral("b.jpg"));
        auto *title = qobject_cast<FileTitleView *>(view.indexWidget(model->index(1, 0)));
        QVERIFY(title);
        QCOMPARE(title->fullTitle(), QStringLiteral("b.jpg"));
        QCOMPARE(title->rowItem(), model->item(1));

        // Set up before the click, since a spy sees only signals sent after it was made.
        QSignalSpy removeAsked(&list, &FileList::fireFileDeleteButtonClicked);
        title->findChild<QPushButton *>("fileRemoveButton")->click();
        QCOMPARE(removeAsked.count(), 1);
        QCOMPARE(removeAsked[0][0].value<QStandardItem *>(), model->item(1));
    }

    void removingAFileTakesExactlyThatFile()
    {
        QTreeView view;
        FileList list(&view, &view);
        CONTENT_DATA content;
        content.files = {fileRecord("/v/a.mp4", 1), fileRecord("/v/B.mp4", 2), fileRecord("/v/c.mp4", 3)};
        list.showFiles(content.files);
        // One call changes both sides: it takes the record out of content and the row out of the
        // model.
        QVERIFY(list.removeFile(list.model()->item(1), content));
        QCOMPARE(paths(content), QStringList({"/v/a.mp4", "/v/c.mp4"}));
        QCOMPARE(list.model()->rowCount(), 2);
        QCOMPARE(fileFromVariant(list.model()->item(1)->data(ContentDataRole))->path, QStringLiteral("/v/c.mp4"));

        // Paths are compared exactly: another item's list with b.mp4 keeps it.
        CONTENT_DATA other;
        other.files = {fileRecord("/v/b.mp4", 2)};
        list.showFiles(content.files);
        // Row 0 is /v/a.mp4, which the other item does not hold, so the call returns false and
        // leaves that item and both rows as they were.
        QVERIFY(!list.removeFile(list.model()->item(0), other));
        QCOMPARE(paths(other), QStringList({"/v/b.mp4"}));
        QCOMPARE(list.model()->rowCount(), 2);
    }

    // Long titles end in "..." and show more again when the row widens.
    void titlesAreElidedToTheirWidth()
    {
        // Forty wide letters overflow 200 pixels but fit into 2000, so one title covers the cut
        // and the full case.
        const QString title = QStringLiteral("아주 긴 제목입니다 ") + QString(40, QLatin1Char('W'));
        QStandardItem row;
        FileTitleView file(&row);
        ContentTitleView content;
        for (QWidget *view : {static_cast<QWidget *>(&file), static_cast<QWidget *>(&content)}) {
            auto *label = view->findChild<QLabel *>();
            QVERIFY(label);
            if (view == &file)
                file.setTitle(title);
            else
                content.setTitle(title);
            view->resize(200, 40);
            view->show();
            QVERIFY(QTest::qWaitForWindowExposed(view));
            const QString narrow = label->text();
            // Qt's own elision ends in the single character U+2026; the views must show three
            // plain dots instead.
            QVERIFY2(narrow.endsWith("...") && !narrow.contains(QChar(0x2026)), qPrintable(narrow));
            QVERIFY(label->fontMetrics().horizontalAdvance(narrow) <= label->width());
            // The full title stays available to screen readers while the label shows a cut one.
            QCOMPARE(label->accessibleName(), title);
            view->resize(2000, 40);
            QTRY_VERIFY(label->text().size() > narrow.size());
            QCOMPARE(label->text(), title);
            view->resize(200, 40);
            // Narrowing again gives the same text as before, so the cut is always made from the
            // full title and not from what the label last showed.
            QTRY_COMPARE(label->text(), narrow);
            view->hide();
        }
    }

    void contentCheckMarkCountsOnlyWhenFullyChecked()
    {
        ContentTitleView view;
        auto *box = view.findChild<QCheckBox *>("contentCheckbox");
        QVERIFY(box);
        QVERIFY(!view.isChecked());
        view.setChecked(true);
        QVERIFY(view.isChecked() && box->isChecked());
        box->setTristate(true);
        // Qt counts a partly checked box as checked in isChecked(), so the view has to look at the
        // exact check state.
        box->setCheckState(Qt::PartiallyChecked);
        QVERIFY(!view.isChecked());
        QVERIFY(!box->accessibleName().isEmpty());
    }
};

QTEST_MAIN(FileViewsTest)
#include "tst_fileviews.moc"
