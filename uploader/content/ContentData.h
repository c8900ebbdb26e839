#pragma once
// A content item (one file or folder that becomes one post on a site) and
// the files that travel with it. Both records are always held in
// QSharedPointer; the content and file lists keep them in their column-0
// item's data under ContentDataRole.

#include <QList>
#include <QMetaType>
#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

class QStandardItem;

// Model role of the shared record in a row's column-0 item.
constexpr int ContentDataRole = Qt::UserRole + 1;

struct FILE_DATA {
    QString path;   // absolute path; the key for finding and removing it
    QString name;   // file name with suffix
    qint64 size = 0;
};

struct CONTENT_DATA {
    CONTENT_DATA();
    ~CONTENT_DATA();
    CONTENT_DATA(const CONTENT_DATA &) = delete;
    CONTENT_DATA &operator=(const CONTENT_DATA &) = delete;

    int id;                 // serial number within the process, from 1
    QStandardItem *item;    // the item's row; owned by the record until takeItem(), then by the model
    QString path;           // chosen file or folder, unchanged
    QString title;
    QString titleColor;
    bool titleBold = false;
    QString mainCateName;
    QString subCateName;
    QString mainCateCode;
    QString subCateCode;
    QString posterUrl;
    QString relateIdx;
    QString keywords;
    bool hasPoster = false;
    bool uOption = false;
    bool deferPosting = false;
    bool adult = false;
    QString body;           // HTML
    QList<QSharedPointer<FILE_DATA>> files;

    // Refills `files` from `path` and takes `body` from the item folder's
    // "info.txt" (local 8-bit) when there is one.
    void scanFiles();
    // Appends every regular file below `folder`, depth first. A link back
    // to a folder on the way down is not followed.
    void addFolderFiles(const QString &folder);

    // Hands `item` to the code that appends it to a model, which then owns
    // it; until then the record deletes it. Later calls return null.
    QStandardItem *takeItem();

private:
    std::unique_ptr<QStandardItem> ownedItem;
};

Q_DECLARE_METATYPE(QSharedPointer<CONTENT_DATA>)
Q_DECLARE_METATYPE(QSharedPointer<FILE_DATA>)

// Registers both shared-pointer types by name; safe to call more than once.
void registerContentMetaTypes();

// The record a model item's data holds; null when it holds anything else.
QSharedPointer<CONTENT_DATA> contentFromVariant(const QVariant &value);
QSharedPointer<FILE_DATA> fileFromVariant(const QVariant &value);
