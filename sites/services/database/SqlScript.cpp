/*
 * Scans the script once, gathering characters in current and moving them to the list at each
 * semicolon outside quotes and comments. Text after the last semicolon counts as a statement too;
 * blank ones are dropped.
 */
#include "SqlScript.h"

QStringList splitSqlStatements(const QString &script)
{
    QStringList statements;
    QString current;
    QChar quote; // the open quote character, or null outside quotes
    for (int i = 0; i < script.size(); ++i) {
        const QChar c = script.at(i);
        if (!quote.isNull()) {
            current += c;
            if (c == quote) // a doubled quote re-opens at once on the next character
                quote = QChar();
            continue;
        }
        if (c == QLatin1Char('-') && i + 1 < script.size() && script.at(i + 1) == QLatin1Char('-')) {
            while (i < script.size() && script.at(i) != QLatin1Char('\n'))
                ++i;
            // Stands in for the line break skipped with the comment, so "a--x", newline, "b" does
            // not run together as "ab".
            current += QLatin1Char('\n');
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
            current += c;
            continue;
        }
        if (c == QLatin1Char(';')) {
            if (!current.trimmed().isEmpty())
                statements << current.trimmed();
            current.clear();
            continue;
        }
        current += c;
    }
    if (!current.trimmed().isEmpty())
        statements << current.trimmed();
    return statements;
}
