#pragma once
// The category picker of a content row and of the default-settings page.
// Entries are the Tarvex site's category names from site.db, each with its
// code under Qt::UserRole. The mouse wheel never changes the entry: it goes
// on to the parent, so a content list scrolls instead.

#include "CategoryType.h"

#include <QComboBox>
#include <QString>

class QLineEdit;
class QStandardItem;

class CategoryComboBox : public QComboBox {
    Q_OBJECT
public:
    // A content row's box: right-aligned entries in a read-only line edit,
    // filled at once with the main categories (showing `mainName`) or the
    // sub categories of `mainName` (showing `selectName`). Construction
    // reports nothing.
    CategoryComboBox(QStandardItem *item, CategoryType cateType, const QString &mainName,
                     const QString &selectName);
    // An empty page box without item.
    explicit CategoryComboBox(QWidget *parent = nullptr);
    ~CategoryComboBox() override;

    // Refill with the main categories, or with the sub categories of
    // `mainName`, and show the entry named `selectName` (entry 0 when none).
    void reloadMainCategories(const QString &selectName);
    void reloadSubCategories(const QString &mainName, const QString &selectName);

    QStandardItem *rowItem() const { return item; }
    CategoryType categoryType() const { return cateType; }

    // The site whose categories the boxes offer.
    static QString siteName();

signals:
    void fireCategoryChanged(QStandardItem *item, CategoryType cateType, QString cateName,
                             QString cateCode);

public slots:
    void onCurrentIndexChanged(int index);

protected:
    void wheelEvent(QWheelEvent *event) override;

private:
    // Appends the entries and returns the index of the last one named `selectName`, or 0.
    int fillMain(const QString &selectName);
    int fillSub(const QString &mainName, const QString &selectName);
    int addCategory(const QString &name, const QString &code, const QString &selectName, int found);

    QStandardItem *item = nullptr;
    CategoryType cateType = MainCategory;
    QLineEdit *rowLineEdit = nullptr; // the read-only line edit of a row box (a child of the box)
    bool alignRight = false;
};
