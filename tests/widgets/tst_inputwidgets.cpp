// Category boxes, the adult box, the counter, the title-style picker and the
// text-margin delegate.
#include "CategoryComboBox.h"
#include "CustomCheckBox.h"
#include "CustomSpinBox.h"
#include "SiteDB.h"
#include "TextMarginDelegate.h"
#include "TitleColorPicker.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardItem>
#include <QStandardItemModel>
#include <QStyleFactory>
#include <QVBoxLayout>
#include <QtTest>

// Lets a QVariant hold the item pointer, so the value<QStandardItem *>() calls on recorded signal
// arguments compile.
Q_DECLARE_METATYPE(QStandardItem *)

namespace {

// Texts in box order, so comparing two lists also checks the order of the entries.
QStringList entries(const QComboBox &box)
{
    QStringList names;
    for (int i = 0; i < box.count(); ++i)
        names << box.itemText(i);
    return names;
}

// Reads the names from the database at run time, in the order it visits them, so expected lists
// follow site.db rather than a copy kept here.
QStringList subCategoriesOf(const QString &mainName)
{
    QStringList names;
    SiteDB::instance()->forEachSubCategory("Tarvex", mainName,
                                           [&](QString name, QString) { names << name; });
    return names;
}

// Leftmost column holding a dark (text) pixel, or -1.
int firstTextColumn(const QImage &image)
{
    // Columns form the outer loop, so the first hit is the leftmost. Black has a grey value of 0
    // and white 255; the green highlight used below, (0, 200, 0), gives 200 * 16 / 32 = 100 and so
    // just misses counting as text.
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            if (qGray(image.pixel(x, y)) < 100)
                return x;
    return -1;
}

} // namespace

// Qt Test runs these private slots in order of declaration, after initTestCase(). They share no
// fields: each test builds its own widgets, so one can be changed or run alone.
class InputWidgetsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // QSignalSpy looks argument types up by name at run time, so the pointer type is
        // registered under its spelling without a blank.
        qRegisterMetaType<QStandardItem *>("QStandardItem*");
        QVERIFY2(QFile::exists(QCoreApplication::applicationDirPath() + "/site.db"),
                 "site.db must be copied beside the tests");
        // The file being there is not enough. Later tests take expected lists from it, and two
        // empty lists would compare as equal.
        QVERIFY(!subCategoriesOf("영화").isEmpty());
    }

    void rowBoxShowsItsEntryAndReportsOnlyChoices()
    {
        // Declared before the box and so destroyed after it. Its address also identifies the row
        // in the report checked below.
        QStandardItem row;
        CategoryComboBox box(&row, SubCategory, "영화", "액션");
        // The spy starts after construction, so its counts leave out anything the constructor
        // emitted.
        QSignalSpy changes(&box, &CategoryComboBox::fireCategoryChanged);
        QCOMPARE(entries(box), subCategoriesOf("영화"));
        QCOMPARE(box.currentText(), QStringLiteral("액션"));
        // A combo box has a line edit only while it is editable; read-only then keeps the user
        // from typing into it.
        QVERIFY(box.lineEdit() && box.lineEdit()->isReadOnly());
        QCOMPARE(box.itemData(0, Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight | Qt::AlignVCenter));
        QCOMPARE(changes.count(), 0);

        // Needs at least three sub categories in site.db, with the starting entry not at index 2,
        // since selecting the current index again changes nothing.
        box.setCurrentIndex(2);
        QCOMPARE(changes.count(), 1);
        const QList<QVariant> report = changes.takeFirst();
        // The signal carries, in order, the row item, the category type, the shown name and the
        // site code.
        QCOMPARE(report[0].value<QStandardItem *>(), &row);
        QCOMPARE(report[1].value<CategoryType>(), SubCategory);
        QCOMPARE(report[2].toString(), box.itemText(2));
        QString code;
        // The expected code comes from a separate lookup by name, not from data stored in the box.
        QVERIFY(SiteDB::instance()->subCategoryCode("Tarvex", "영화", box.itemText(2), code));
        QCOMPARE(report[3].toString(), code);

        // The shown name never stays selected.
        box.lineEdit()->selectAll();
        QVERIFY(!box.lineEdit()->hasSelectedText());
    }

    void unknownNameShowsTheFirstEntry()
    {
        QStandardItem row;
        // The asked name must stay absent from site.db, or the fallback to index 0 is not
        // exercised.
        CategoryComboBox box(&row, MainCategory, "없는 분류", QString());
        QCOMPARE(box.currentIndex(), 0);
        QString code;
        // A successful lookup proves that the first entry is a real main category and not a
        // placeholder.
        QVERIFY(SiteDB::instance()->mainCategoryCode("Tarvex", box.currentText(), code));
    }

    // A reload on a row box reports the first entry before the asked one:
    // the upload view takes the first sub category of a new main category so.
    void rowReloadReportsFirstEntryThenTheAskedOne()
    {
        QStandardItem row;
        CategoryComboBox box(&row, SubCategory, "영화", "액션");
        QSignalSpy changes(&box, &CategoryComboBox::fireCategoryChanged);
        // The last entry is asked for so that the two reports can be told apart; this needs at
        // least two sub categories here.
        const QStringList drama = subCategoriesOf("드라마");
        box.reloadSubCategories("드라마", drama.last());
        QCOMPARE(entries(box), drama);
        QCOMPARE(changes.count(), 2);
        // Argument 2 is the shown name. The order matters: a receiver that keeps the latest report
        // ends up with the asked entry.
        QCOMPARE(changes[0][2].toString(), drama.first());
        QCOMPARE(changes[1][2].toString(), drama.last());
    }

    void pageBoxReportsNothing()
    {
        // Built without a row item, the box starts empty and not editable, and is filled only by a
        // reload.
        CategoryComboBox box;
        QSignalSpy changes(&box, &CategoryComboBox::fireCategoryChanged);
        QCOMPARE(box.count(), 0);
        QCOMPARE(box.maxVisibleItems(), 20);
        QVERIFY(!box.isEditable());
        box.reloadMainCategories("드라마");
        QCOMPARE(box.currentText(), QStringLiteral("드라마"));
        // Changes the index for real only if the entry selected above is not the first one, which
        // shows that choices are silent too, not just reloads.
        box.setCurrentIndex(0);
        QCOMPARE(changes.count(), 0);
    }

    void wheelScrollsTheListInsteadOfTheBox()
    {
        QScrollArea area;
        auto *content = new QWidget;
        auto *layout = new QVBoxLayout(content);
        QStandardItem row;
        auto *box = new CategoryComboBox(&row, MainCategory, "영화", QString());
        layout->addWidget(box);
        // Makes the content far taller than the 200 pixel area, so the surrounding list has
        // something to scroll.
        layout->addSpacing(3000);
        area.setWidget(content);
        area.resize(300, 200);
        area.show();
        QVERIFY(QTest::qWaitForWindowExposed(&area));
        const int before = box->currentIndex();
        const QPoint at = box->rect().center();
        // An angle delta of -120 is one notch downwards, which would move an ordinary combo box on
        // to its next entry.
        QWheelEvent wheel(at, box->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        // Set explicitly, so that the event can be ignored at the end only because handling it
        // changed the flag.
        wheel.accept();
        QApplication::sendEvent(box, &wheel);
        QCOMPARE(box->currentIndex(), before);
        QVERIFY(!wheel.isAccepted()); // so Qt hands a real wheel event on to the parent
    }

    void adultBoxReportsCheckedAndUnchecked()
    {
        QStandardItem row;
        CustomCheckBox adult(&row);
        QSignalSpy changes(&adult, &CustomCheckBox::fireAdultCheckChanged);
        // Tristate allows the middle state. Of the three changes below, only Checked and Unchecked
        // are reported, hence a count of 2.
        adult.checkBox()->setTristate(true);
        adult.checkBox()->setCheckState(Qt::Checked);
        adult.checkBox()->setCheckState(Qt::PartiallyChecked);
        adult.checkBox()->setCheckState(Qt::Unchecked);
        QCOMPARE(changes.count(), 2);
        QCOMPARE(changes[0][0].value<QStandardItem *>(), &row);
        QCOMPARE(changes[0][1].toBool(), true);
        QCOMPARE(changes[1][1].toBool(), false);
        QVERIFY(!adult.checkBox()->accessibleName().isEmpty());
    }

    void counterStaysWithinItsBounds()
    {
        CustomSpinBox counter;
        // The object names are the lookup keys and must match the widget's spelling exactly,
        // "plushButton" included; findChild() returns null otherwise.
        auto *label = counter.findChild<QLabel *>("numberLabel");
        auto *plus = counter.findChild<QPushButton *>("plushButton");
        auto *minus = counter.findChild<QPushButton *>("minusButton");
        QVERIFY(label && plus && minus);
        QCOMPARE(counter.value(), 1);
        QCOMPARE(label->text(), QStringLiteral("1"));
        QSignalSpy changes(&counter, &CustomSpinBox::fireValuChange);

        minus->click(); // at the minimum
        QCOMPARE(changes.count(), 0);
        // The count runs as follows: 10 differs from 1 and makes it 1, the plus click at the
        // maximum adds nothing, and asking for 12 makes it 2.
        counter.setValue(10);
        plus->click(); // at the maximum
        QCOMPARE(changes.count(), 1);
        counter.setValue(12); // kept, shown and reported
        QCOMPARE(counter.value(), 10);
        QCOMPARE(label->text(), QStringLiteral("10"));
        QCOMPARE(changes.count(), 2);
        // The report carries the limited value 10, not the asked 12. It comes although the counter
        // already stood at 10, whereas asking for exactly 10 below stays silent.
        QCOMPARE(changes.last()[0].toInt(), 10);
        counter.setValue(10); // the current value: nothing
        QCOMPARE(changes.count(), 2);
        minus->click();
        QCOMPARE(counter.value(), 9);
        QCOMPARE(label->text(), QStringLiteral("9"));
        QVERIFY(!plus->accessibleName().isEmpty() && !minus->accessibleName().isEmpty());
    }

    // Qt Test pairs this table with the test of the same name without "_data". Column names and
    // types must agree with the QFETCH lines there.
    void pickerFramesTheChosenColour_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("framed"); // button number, 1 to 6
        QTest::addColumn<int>("stored");
        QTest::addColumn<QString>("preview");
        // Buttons count from 1 and colours from 0, so colour 3 frames button 4. The preview is
        // compared as a whole string, so even the double blank matters.
        QTest::newRow("colour 3") << 3 << 4 << 3 << "image: none;  background: #3D85B2;";
        QTest::newRow("no colour") << 0 << 1 << 0
                                   << "image: url(:/images/btn_item_colorNone.png);  background: none;";
        // Index 7 falls back to 0: button 1 is framed and 0 is stored, just as for no colour.
        QTest::newRow("out of range") << 7 << 1 << 0
                                      << "image: url(:/images/btn_item_colorNone.png);  background: none;";
    }

    void pickerFramesTheChosenColour()
    {
        QFETCH(int, index);
        QFETCH(int, framed);
        QFETCH(int, stored);
        QFETCH(QString, preview);
        TitleColorPicker picker;
        QSignalSpy colours(&picker, &TitleColorPicker::onColorChanged);
        picker.setColor(index);
        // Checks all six buttons, so a frame left behind on another button fails as well.
        for (int button = 1; button <= 6; ++button) {
            auto *b = picker.findChild<QPushButton *>(QString("title_color_btn%1").arg(button));
            QVERIFY(b);
            QCOMPARE(b->styleSheet(), button == framed ? QStringLiteral("border: 2px solid #272C36;")
                                                       : QStringLiteral("border: none;"));
        }
        QCOMPARE(picker.currentColorIndex(), stored);
        QCOMPARE(picker.findChild<QWidget *>("title_color_current")->styleSheet(), preview);
        QCOMPARE(colours.count(), 1);
        // The signal passes on the index as asked. For the out of range row it carries 7 while
        // currentColorIndex() gives 0, so receivers must cope with both.
        QCOMPARE(colours[0][0].toInt(), index);
    }

    void boldButtonReportsOnlyAChange()
    {
        TitleColorPicker picker;
        QSignalSpy weights(&picker, &TitleColorPicker::onIsBoldChanged);
        auto *bold = picker.findChild<QPushButton *>("title_bold_btn");
        auto *preview = picker.findChild<QLabel *>("title_current_weight");
        QVERIFY(bold && preview);
        QCOMPARE(preview->text(), QStringLiteral("보통"));
        // The first click changes normal to bold and reports it; the second finds bold already set
        // and adds nothing.
        bold->click();
        bold->click();
        QCOMPARE(weights.count(), 1);
        QVERIFY(picker.bold());
        QCOMPARE(preview->text(), QStringLiteral("굵게"));
        QCOMPARE(preview->styleSheet(), QStringLiteral("font-weight: bold;"));
        QCOMPARE(bold->styleSheet(), QStringLiteral("border: 1px solid #272C36;"));
        // Going back to normal is a change again, which brings the count to 2.
        picker.findChild<QPushButton *>("title_normal_btn")->click();
        QCOMPARE(weights.count(), 2);
        QVERIFY(!picker.bold());
    }

    // The text moves by the left margin; the selection still fills the row.
    void delegateInsetsOnlyTheText()
    {
        QStandardItemModel model;
        model.appendRow(new QStandardItem(QStringLiteral("IIII")));
        QListView view;
        // A fixed style keeps the pixel checks independent of the desktop's own style.
        view.setStyle(QStyleFactory::create("Fusion"));
        view.setModel(&model);
        view.resize(200, 60);
        // The pixel checks rely on these exact colours: black text on white for firstTextColumn(),
        // and a plain green for the selected row.
        QPalette palette = view.palette();
        palette.setColor(QPalette::Base, Qt::white);
        palette.setColor(QPalette::Text, Qt::black);
        palette.setColor(QPalette::Highlight, QColor(0, 200, 0));
        palette.setColor(QPalette::HighlightedText, Qt::black);
        view.setPalette(palette);

        // Paints one row off screen and returns the picture, so the delegates are compared under
        // identical options.
        auto paintRow = [&](QAbstractItemDelegate &delegate, bool selected) {
            QStyleOptionViewItem option;
            // Must come first, because initFrom() overwrites the state, rect and palette that are
            // set below.
            option.initFrom(&view);
            option.widget = &view;
            option.rect = QRect(0, 0, 200, 24);
            option.palette = palette;
            option.state |= QStyle::State_Enabled | QStyle::State_Active;
            option.showDecorationSelected = true; // as a combo box's pop-up list paints
            if (selected)
                option.state |= QStyle::State_Selected;
            QImage image(200, 24, QImage::Format_RGB32);
            // A new QImage holds undefined pixels, which firstTextColumn() could mistake for text.
            image.fill(Qt::white);
            QPainter painter(&image);
            delegate.paint(&painter, option, model.index(0, 0));
            return image;
        };
        QStyledItemDelegate plain;
        TextMarginDelegate flush(nullptr, 0, 0);
        TextMarginDelegate inset(nullptr, 15, 0);
        const int plainStart = firstTextColumn(paintRow(plain, false));
        const int flushStart = firstTextColumn(paintRow(flush, false));
        QVERIFY(plainStart >= 0 && flushStart >= 0);
        QVERIFY(qAbs(flushStart - plainStart) <= 4); // the style's own text padding
        // Both delegates share the same padding, so the difference is exactly the margin: a flush
        // start at column 3 would mean 18 here.
        QCOMPARE(firstTextColumn(paintRow(inset, false)), flushStart + 15);

        const QImage selected = paintRow(inset, true);
        // Column 1 lies inside the 15 pixel margin and column 198 near the right edge. Green at
        // both shows that the background was not moved along with the text.
        QCOMPARE(QColor(selected.pixel(1, 12)), QColor(0, 200, 0));
        QCOMPARE(QColor(selected.pixel(198, 12)), QColor(0, 200, 0));
    }
};

// Creates the application object that widgets need. The moc include has to follow the class, since
// Q_OBJECT is used inside a .cpp file.
QTEST_MAIN(InputWidgetsTest)
#include "tst_inputwidgets.moc"
