#include "ContentData.h"

#include <QAtomicInt>
#include <QStandardItem>

namespace {
QAtomicInt contentIdCounter(0);

// Registered when the library's records are first linked in.
const bool metaTypesRegistered = (registerContentMetaTypes(), true);
} // namespace

CONTENT_DATA::CONTENT_DATA()
    : id(contentIdCounter.fetchAndAddOrdered(1) + 1)
    , item(new QStandardItem)
    , ownedItem(item)
{
    Q_UNUSED(metaTypesRegistered);
}

// An item that no model took goes with the record; one that a model took
// belongs to that model.
CONTENT_DATA::~CONTENT_DATA() = default;

QStandardItem *CONTENT_DATA::takeItem()
{
    return ownedItem.release();
}

void registerContentMetaTypes()
{
    qRegisterMetaType<QSharedPointer<CONTENT_DATA>>("QSharedPointer<CONTENT_DATA>");
    qRegisterMetaType<QSharedPointer<FILE_DATA>>("QSharedPointer<FILE_DATA>");
}

QSharedPointer<CONTENT_DATA> contentFromVariant(const QVariant &value)
{
    if (value.userType() != qMetaTypeId<QSharedPointer<CONTENT_DATA>>())
        return {};
    return value.value<QSharedPointer<CONTENT_DATA>>();
}

QSharedPointer<FILE_DATA> fileFromVariant(const QVariant &value)
{
    if (value.userType() != qMetaTypeId<QSharedPointer<FILE_DATA>>())
        return {};
    return value.value<QSharedPointer<FILE_DATA>>();
}
