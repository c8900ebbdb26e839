/*
 * Fills a combo box from the site database, with names as text and codes as user data, and reports
 * a change together with the row's item. The fill functions return the index to show and leave
 * selecting it to their callers. A box without an item emits no fireCategoryChanged.
 */
#include "CategoryComboBox.h"

#include "SiteDB.h"

#include <QLineEdit>
#include <QWheelEvent>

void registerCategoryTypeMetaType()
{
    qRegisterMetaType<CategoryType>("CategoryType");
}

QString CategoryComboBox::siteName()
{
    return QStringLiteral("Tarvex");
}

CategoryComboBox::CategoryComboBox(QStandardItem *rowItem, CategoryType type,
                                   const QString &mainName, const QString &selectName)
    : QComboBox(nullptr)
{
    registerCategoryTypeMetaType();
    setMaxVisibleItems(20);
    // Must be set before the fill below, since addCategory reads it for each entry.
    alignRight = true;

    // Made without a parent; setLineEdit below hands it to the box.
    rowLineEdit = new QLineEdit;
    rowLineEdit->setAlignment(Qt::AlignRight);
    rowLineEdit->setReadOnly(true);
    rowLineEdit->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
    // The shown name never appears selected.
    connect(rowLineEdit, &QLineEdit::selectionChanged, rowLineEdit, [edit = rowLineEdit] {
        if (edit->hasSelectedText())
            edit->setSelection(0, 0);
    });
    QMargins margins = rowLineEdit->textMargins();
    margins.setRight(0);
    rowLineEdit->setTextMargins(margins);
    setLineEdit(rowLineEdit);

    item = rowItem;
    cateType = type;
    setAccessibleName(type == MainCategory ? QStringLiteral("메인 카테고리")
                                           : QStringLiteral("서브 카테고리"));

    const int shown = type == MainCategory ? fillMain(mainName) : fillSub(mainName, selectName);
    setCurrentIndex(shown);
    // Connected only after the filling and the first selection, so neither is reported. A later
    // reload runs with the connection in place: entry 0 becomes current as soon as it is added and
    // is reported before the selected one, unless signals are blocked.
    connect(this, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &CategoryComboBox::onCurrentIndexChanged);
}

CategoryComboBox::CategoryComboBox(QWidget *parent) : QComboBox(parent)
{
    registerCategoryTypeMetaType();
    setMaxVisibleItems(20);
    connect(this, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &CategoryComboBox::onCurrentIndexChanged);
}

// The line edit is the box's child (setLineEdit) and goes with it.
CategoryComboBox::~CategoryComboBox() = default;

void CategoryComboBox::reloadMainCategories(const QString &selectName)
{
    // fillMain only appends, unlike fillSub, which clears the box itself; without this the old
    // entries would stay.
    clear();
    setCurrentIndex(fillMain(selectName));
}

void CategoryComboBox::reloadSubCategories(const QString &mainName, const QString &selectName)
{
    setCurrentIndex(fillSub(mainName, selectName));
}

int CategoryComboBox::fillMain(const QString &selectName)
{
    // Carries the match from entry to entry: for names A, B, C and `selectName` B it goes 0, 1, 1.
    // An empty list also returns 0, and selecting 0 in an empty box leaves it without a current
    // entry.
    int found = 0;
    SiteDB::instance()->forEachMainCategory(siteName(), [&](QString name, QString code) {
        found = addCategory(name, code, selectName, found);
    });
    return found;
}

int CategoryComboBox::fillSub(const QString &mainName, const QString &selectName)
{
    clear();
    int found = 0;
    SiteDB::instance()->forEachSubCategory(siteName(), mainName, [&](QString name, QString code) {
        found = addCategory(name, code, selectName, found);
    });
    return found;
}

int CategoryComboBox::addCategory(const QString &name, const QString &code,
                                  const QString &selectName, int found)
{
    addItem(name, code);
    const int index = count() - 1;
    if (alignRight)
        setItemData(index, int(Qt::AlignRight | Qt::AlignVCenter), Qt::TextAlignmentRole);
    return name == selectName ? index : found;
}

void CategoryComboBox::onCurrentIndexChanged(int index)
{
    const QString name = currentText();
    // Clearing the box moves the index to -1 with an empty text, which is no choice to report.
    if (name.isEmpty() || !item)
        return;
    emit fireCategoryChanged(item, cateType, name, itemData(index, Qt::UserRole).toString());
}

void CategoryComboBox::wheelEvent(QWheelEvent *event)
{
    // The base version, which would step the index, is not called.
    event->ignore();
}
