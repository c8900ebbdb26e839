#include "SiteDB.h"

#include "DeliverableNames.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <QVariant>

SiteDB *SiteDB::instance()
{
    // Built and opened once, by the first caller, before any caller can see
    // it; lives until the process ends, like its connection.
    static SiteDB *const db = [] {
        auto *created = new SiteDB();
        created->open();
        return created;
    }();
    return db;
}

SiteDB::SiteDB(const QString &connectionName, const QString &databasePath)
{
    openConnection(connectionName, databasePath);
}

void SiteDB::open()
{
    openConnection(QStringLiteral("SITEDB"),
                   QStringLiteral("%1/%2").arg(QCoreApplication::applicationDirPath(),
                                               QLatin1String(deliverable::CategoryDatabase)));
}

void SiteDB::openConnection(const QString &connectionName, const QString &databasePath)
{
    database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
    database.setDatabaseName(databasePath);
    // Read-only: the program never writes, and a missing file must stay
    // missing instead of turning into an empty database beside the programs.
    database.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
    // A file that does not open shows up as queries that find nothing.
    database.open();
}

namespace {

bool firstText(QSqlQuery &query, QString &value)
{
    if (!query.exec() || !query.next())
        return false;
    value = query.value(0).toString();
    return true;
}

void forEachRow(QSqlQuery &query, const std::function<void(QString, QString)> &callback)
{
    if (!query.exec())
        return;
    while (query.next())
        callback(query.value(0).toString(), query.value(1).toString());
}

} // namespace

bool SiteDB::mainCategoryCode(const QString &site, const QString &mainCate, QString &code)
{
    QSqlQuery query(database);
    query.prepare(QStringLiteral("SELECT main_cate_code FROM site_cate_list WHERE site = :site AND  main_cate = :main_cate LIMIT  1;"));
    query.bindValue(QStringLiteral(":site"), site);
    query.bindValue(QStringLiteral(":main_cate"), mainCate);
    return firstText(query, code);
}

bool SiteDB::subCategoryCode(const QString &site, const QString &mainCate, const QString &subCate,
                             QString &code)
{
    QSqlQuery query(database);
    query.prepare(QStringLiteral("SELECT sub_cate_code FROM site_cate_list WHERE site = :site AND  main_cate = :main_cate AND sub_cate = :sub_cate LIMIT  1;"));
    query.bindValue(QStringLiteral(":site"), site);
    query.bindValue(QStringLiteral(":main_cate"), mainCate);
    query.bindValue(QStringLiteral(":sub_cate"), subCate);
    return firstText(query, code);
}

void SiteDB::forEachMainCategory(const QString &site,
                                 std::function<void(QString name, QString code)> callback)
{
    // One row per main category, placed where its first row is.
    QSqlQuery query(database);
    query.prepare(QStringLiteral("SELECT main_cate, main_cate_code FROM site_cate_list WHERE site = :site GROUP BY main_cate ORDER BY MIN(id) ASC;"));
    query.bindValue(QStringLiteral(":site"), site);
    forEachRow(query, callback);
}

void SiteDB::forEachSubCategory(const QString &site, const QString &mainCate,
                                std::function<void(QString name, QString code)> callback)
{
    QSqlQuery query(database);
    query.prepare(QStringLiteral("SELECT sub_cate, sub_cate_code FROM site_cate_list WHERE site = :site AND main_cate = :main_cate ORDER BY id ASC;"));
    query.bindValue(QStringLiteral(":site"), site);
    query.bindValue(QStringLiteral(":main_cate"), mainCate);
    forEachRow(query, callback);
}
