#pragma once
// Splits an SQL script into its statements: a ";" ends a statement unless it
// stands inside a quoted text or identifier; "--" comments run to the line end.

#include <QString>
#include <QStringList>

QStringList splitSqlStatements(const QString &script);
