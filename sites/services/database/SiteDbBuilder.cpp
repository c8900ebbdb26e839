// Builds the category database from its SQL script:
//   sitedb_builder <script.sql> <output folder>
// The database is written beside as a temporary file and renamed into place,
// so a failed build never leaves a half-filled database behind.

#include "DeliverableNames.h"
#include "SqlScript.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>

namespace {

int fail(const QString &message)
{
    QTextStream(stderr) << "sitedb_builder: " << message << '\n';
    return 1;
}

// Runs the statements in one transaction and stops at the first that fails. The connection handle
// and the queries are locals, so none is left when main removes the connection. On failure the
// file may remain on disk; main deletes it.
bool runScript(const QString &databasePath, const QStringList &statements, QString &error)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("builder"));
    db.setDatabaseName(databasePath);
    if (!db.open()) {
        error = db.lastError().text();
        return false;
    }
    // If the transaction cannot begin, the loop ends before running a statement.
    bool ok = db.transaction();
    for (const QString &statement : statements) {
        if (!ok)
            break;
        QSqlQuery query(db);
        if (!query.exec(statement)) {
            error = QStringLiteral("%1\n  in: %2").arg(query.lastError().text(), statement.left(200));
            ok = false;
        }
    }
    ok = ok && db.commit();
    // Still empty when the begin or the commit failed; a failed statement has already stored its
    // own text, which must not be overwritten.
    if (!ok && error.isEmpty())
        error = db.lastError().text();
    db.close();
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3)
        return fail(QStringLiteral("usage: sitedb_builder <script.sql> <output folder>"));

    QFile scriptFile(args.at(1));
    if (!scriptFile.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot read %1: %2").arg(args.at(1), scriptFile.errorString()));
    const QStringList statements = splitSqlStatements(QString::fromUtf8(scriptFile.readAll()));

    const QDir outputFolder(args.at(2));
    if (!outputFolder.mkpath(QStringLiteral(".")))
        return fail(QStringLiteral("cannot create %1").arg(args.at(2)));
    const QString target = outputFolder.filePath(QLatin1String(deliverable::CategoryDatabase));
    // In the same folder as the target, so the final rename stays within one file system.
    const QString temporary = target + QStringLiteral(".building");
    // Tables left by an interrupted build would make the script's CREATE statements clash.
    QFile::remove(temporary);

    QString error;
    const bool built = runScript(temporary, statements, error);
    // Only valid after runScript has returned: Qt requires that no handle or query still uses a
    // connection being removed.
    QSqlDatabase::removeDatabase(QStringLiteral("builder"));
    if (!built) {
        QFile::remove(temporary);
        return fail(error);
    }
    // QFile::rename does not overwrite, so an existing database has to go first; this point is
    // reached only after a successful build.
    QFile::remove(target);
    if (!QFile::rename(temporary, target))
        return fail(QStringLiteral("cannot move %1 into place").arg(temporary));
    return 0;
}
