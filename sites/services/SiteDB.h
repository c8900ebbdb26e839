#pragma once
// Read-only access to the category table of site.db: main and sub category
// names and codes per site.

#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <functional>

class SiteDB : public QObject {
    Q_OBJECT
public:
    // The process-wide database beside the programs
    // (applicationDirPath()/site.db, connection "SITEDB"); created and
    // opened on the first call, never destroyed.
    static SiteDB *instance();

    // A database of its own on another file, for tools and tests. The
    // connection name must be unique in the process.
    SiteDB(const QString &connectionName, const QString &databasePath);

    bool mainCategoryCode(const QString &site, const QString &mainCate, QString &code);
    bool subCategoryCode(const QString &site, const QString &mainCate, const QString &subCate,
                         QString &code);
    // The site's main categories once each, in table order.
    void forEachMainCategory(const QString &site,
                             std::function<void(QString name, QString code)> callback);
    // The sub categories of one main category, in table order.
    void forEachSubCategory(const QString &site, const QString &mainCate,
                            std::function<void(QString name, QString code)> callback);

private:
    SiteDB() = default;
    // Adds the "SITEDB" connection and opens applicationDirPath()/site.db.
    void open();
    void openConnection(const QString &connectionName, const QString &databasePath);

    QSqlDatabase database;
};
