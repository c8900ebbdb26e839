// Category lookups against the shipped site.db and a small fixture.
#include "SiteDB.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <thread>
#include <vector>

namespace {

using Pairs = QList<QPair<QString, QString>>;

// Gathers the callback's pairs into a list, so that order and repeats can be compared as well as
// content. The callback refers to the local list, so it has to run before forEachMainCategory
// returns.
Pairs mainCategories(SiteDB &db, const QString &site)
{
    Pairs found;
    db.forEachMainCategory(site, [&found](QString name, QString code) { found.append({name, code}); });
    return found;
}

Pairs subCategories(SiteDB &db, const QString &site, const QString &main)
{
    Pairs found;
    db.forEachSubCategory(site, main, [&found](QString name, QString code) { found.append({name, code}); });
    return found;
}

} // namespace

// Runs the category listings and code lookups of SiteDB on a fixture with known rows, on missing
// files and on the shipped database. Each SiteDB gets its own connection name, because Qt keeps
// SQL connections in one process-wide table and a repeated name would replace the earlier
// connection.
class SiteDbTest : public QObject {
    Q_OBJECT
    QTemporaryDir scratch;
    // Set once in initTestCase, before the other tests, which only read the file.
    QString fixturePath;

private slots:
    void initTestCase()
    {
        // Rows of two sites interleaved; the last row of "영화" comes after
        // the last row of "음악", so only the first rows give the right order.
        fixturePath = scratch.filePath("fixture.db");
        {
            // The inner block ends the life of db and q before removeDatabase is called; Qt
            // requires that no object still uses a connection when it is removed.
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "fixture-writer");
            db.setDatabaseName(fixturePath);
            QVERIFY(db.open());
            QSqlQuery q(db);
            QVERIFY(q.exec("CREATE TABLE site_cate_list (id INTEGER PRIMARY KEY, site TEXT, main_cate TEXT,"
                           " main_cate_code TEXT, sub_cate TEXT, sub_cate_code TEXT)"));
            // A doubled single quote inside an SQL text is one quote, so row 7 stores Rock'n'Roll
            // and It's.
            const char *rows[] = {
                "(1, 'A', '영화', 'M1', '액션', 'S11')",
                "(2, 'A', '음악', 'M2', '가요', 'S21')",
                "(3, 'B', '영화', 'B1', '액션', 'B11')",
                "(4, 'A', '음악', 'M2', '팝', 'S22')",
                "(5, 'B', '게임', 'B2', 'PC', 'B21')",
                "(6, 'A', '영화', 'M1', '코미디', 'S12')",
                "(7, 'A', 'Rock''n''Roll', 'Q1', 'It''s', 'Q11')",
            };
            for (const char *row : rows)
                QVERIFY2(q.exec(QString("INSERT INTO site_cate_list VALUES %1").arg(row)), row);
        }
        QSqlDatabase::removeDatabase("fixture-writer");
    }

    void mainCategoriesOncePerNameInTableOrder()
    {
        SiteDB db("fixture-main", fixturePath);
        // Rows 1, 2, 4, 6 and 7 belong to A. First appearances are at 1, 2 and 7; ordering by last
        // appearance would put 음악 (4) before 영화 (6).
        QCOMPARE(mainCategories(db, "A"),
                 (Pairs{{"영화", "M1"}, {"음악", "M2"}, {"Rock'n'Roll", "Q1"}}));
        QCOMPARE(mainCategories(db, "B"), (Pairs{{"영화", "B1"}, {"게임", "B2"}}));
        QVERIFY(mainCategories(db, "C").isEmpty());
    }

    void subCategoriesOfOneSiteInTableOrder()
    {
        SiteDB db("fixture-sub", fixturePath);
        QCOMPARE(subCategories(db, "A", "영화"), (Pairs{{"액션", "S11"}, {"코미디", "S12"}}));
        // Both sites have a main category 영화, so the site must be part of the condition: only row
        // 3 fits here.
        QCOMPARE(subCategories(db, "B", "영화"), (Pairs{{"액션", "B11"}}));
        QVERIFY(subCategories(db, "B", "음악").isEmpty());
    }

    void codeLookups_data()
    {
        QTest::addColumn<QString>("site");
        QTest::addColumn<QString>("main");
        QTest::addColumn<QString>("sub"); // empty: look up the main category's code
        QTest::addColumn<bool>("found");
        QTest::addColumn<QString>("code");
        QTest::newRow("main") << "A" << "음악" << "" << true << "M2";
        QTest::newRow("main of other site") << "B" << "영화" << "" << true << "B1";
        QTest::newRow("sub") << "A" << "음악" << "팝" << true << "S22";
        QTest::newRow("quotes match literally") << "A" << "Rock'n'Roll" << "It's" << true << "Q11";
        QTest::newRow("unknown main") << "A" << "없음" << "" << false << "unchanged";
        // 팝 exists for site A, but under 음악 in row 4, so site and both names have to match
        // together.
        QTest::newRow("sub under wrong main") << "A" << "영화" << "팝" << false << "unchanged";
        // The whole text is compared as a site name, and no site has it. Joined into the SQL text
        // instead, it would become a condition that lets the 영화 rows through.
        QTest::newRow("injection is a name") << "A' OR '1'='1" << "영화" << "" << false << "unchanged";
    }
    void codeLookups()
    {
        QFETCH(QString, site);
        QFETCH(QString, main);
        QFETCH(QString, sub);
        QFETCH(bool, found);
        QFETCH(QString, code);
        // The row's tag goes into the connection name, so each row opens a connection of its own.
        SiteDB db(QString("fixture-code-%1").arg(QTest::currentDataTag()), fixturePath);
        // A lookup without a match must leave the output variable alone, which the rows with found
        // = false check through this marker.
        QString result = "unchanged";
        QCOMPARE(sub.isEmpty() ? db.mainCategoryCode(site, main, result)
                               : db.subCategoryCode(site, main, sub, result),
                 found);
        QCOMPARE(result, code);
    }

    void missingDatabaseFindsNothingAndStaysMissing()
    {
        // The first path lies in a folder that does not exist, the second in one that does. SQLite
        // normally creates a missing file when it opens one, so the second path shows whether a
        // lookup leaves an empty database behind.
        const QString path = scratch.filePath("absent/site.db");
        const QString flat = scratch.filePath("absent.db");
        for (const QString &p : {path, flat}) {
            SiteDB db("missing-" + p, p);
            QString code = "kept";
            QVERIFY(!db.mainCategoryCode("Tarvex", "영화", code));
            QVERIFY(!db.subCategoryCode("Tarvex", "영화", "액션", code));
            QCOMPARE(code, QString("kept"));
            QVERIFY(mainCategories(db, "Tarvex").isEmpty());
            QVERIFY(subCategories(db, "Tarvex", "영화").isEmpty());
            QVERIFY(!QFileInfo::exists(p));
        }
    }

    void shippedDatabase()
    {
        SiteDB db("shipped", DELIVERY_DIR "/site.db");
        for (const char *site : {"Tarvex", "Morlith", "Quenby", "Zandora"}) {
            const Pairs mains = mainCategories(db, site);
            QVERIFY2(!mains.isEmpty(), site);
            // The listing and the single lookup must agree: the code found by name has to equal
            // the one the callback gave. A main category without subcategories also fails.
            for (const auto &main : mains) {
                const Pairs subs = subCategories(db, site, main.first);
                QVERIFY2(!subs.isEmpty(), qPrintable(main.first));
                QString code;
                QVERIFY(db.mainCategoryCode(site, main.first, code));
                QCOMPARE(code, main.second);
                QVERIFY(!code.isEmpty());
            }
        }
        QString code;
        QVERIFY(db.subCategoryCode("Tarvex", "영화", "액션", code));
        QVERIFY(!code.isEmpty());
        // The same name is known for one site and unknown for the other. Only the return value
        // counts here, as code still holds text from the lookup before.
        QVERIFY(db.mainCategoryCode("Tarvex", "성인", code));
        QVERIFY(!db.mainCategoryCode("Morlith", "성인", code));
    }

    void singletonIsOneObjectAcrossThreads()
    {
        // The vector has its full size before the threads start and each thread writes just its
        // own element, so no lock is needed.
        std::vector<SiteDB *> seen(8, nullptr);
        std::vector<std::thread> threads;
        for (size_t i = 0; i < seen.size(); ++i)
            threads.emplace_back([&seen, i] { seen[i] = SiteDB::instance(); });
        // The main thread asks while the others may still be running, which adds a ninth caller to
        // the first-use race.
        SiteDB *first = SiteDB::instance();
        // Joining comes before any check, because seen may be read only when all writers are done,
        // and destroying a running std::thread ends the process.
        for (auto &thread : threads)
            thread.join();
        QVERIFY(first);
        for (SiteDB *db : seen)
            QCOMPARE(db, first);
        QVERIFY(QSqlDatabase::contains("SITEDB"));
    }
};

QTEST_GUILESS_MAIN(SiteDbTest)
#include "tst_sitedb.moc"
