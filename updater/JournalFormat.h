#pragma once
// The transaction journal "transaction.json": compact JSON, one object with
// format 1, the state, the installation id and one entry per replaced file.
// The writer keeps to the limits the reader accepts, so a journal that was
// written can always be read back at the next start.

#include "UpdateRecords.h"

#include <QByteArray>
#include <QString>
#include <QVector>

namespace transactionjournal {

constexpr const char *FileName = "transaction.json";
constexpr int Format = 1;
constexpr qint64 MaxBytes = 8388608;
constexpr int MaxEntries = 10000;

constexpr const char *Installing = "installing";
constexpr const char *Committed = "committed";
constexpr const char *Recovering = "recovering";
constexpr const char *Recovered = "recovered";

// One of the four state names, compared exactly.
bool isState(const QString &state);

QByteArray serialize(const QString &state, const QString &installationId,
                     const QVector<JournalEntry> &entries);

enum class ParseResult {
    Ok,
    Corrupt,   // not JSON, or not an object
    BadHeader, // format, installation id, entry count or state broken
    BadEntry,  // an entry breaks a rule
};

// Reads a journal of the installation `installDir` (whose install id is
// `installationId`) found in `sessionFolder`: its state and its entries with
// their target and backup paths. The entries pass every rule of the reader,
// their paths included, or the result says which part broke.
ParseResult parse(const QByteArray &data, const QString &installationId, const QString &installDir,
                  const QString &sessionFolder, QString *state, QVector<JournalEntry> *entries);

} // namespace transactionjournal
