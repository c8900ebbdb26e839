// Category boxes filled from the category database.
#include "kxMorlithControl.h"

#include "SiteDB.h"

#include <QComboBox>
#include <QVariant>

namespace {

// Appends one item per (name, code), the code as the item's data.
std::function<void(QString, QString)> appendTo(QComboBox *combo)
{
    return [combo](QString name, QString code) { combo->insertItem(combo->count(), name, code); };
}

} // namespace

void kxMorlithControl::fillMainCategories(QComboBox *combo)
{
    if (!combo)
        return;
    combo->clear();
    SiteDB::instance()->forEachMainCategory(siteName(), appendTo(combo));
}

void kxMorlithControl::fillSubCategories(QComboBox *combo, const QString &mainCate)
{
    if (!combo)
        return;
    combo->clear();
    SiteDB::instance()->forEachSubCategory(siteName(), mainCate, appendTo(combo));
}
