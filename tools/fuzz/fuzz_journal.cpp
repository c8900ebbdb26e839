// The transaction journal as a crash may have left it: every entry that is
// accepted names a target and a backup inside the installation folder.
#include "JournalFormat.h"

#include <QDir>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

namespace {
QTemporaryDir *installation = nullptr;
// The id the seeds were written with; any other id is refused as a header fault.
const QString InstallationId = QStringLiteral("0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef");
}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    installation = new QTemporaryDir();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    const QString root = QDir::cleanPath(installation->path());
    const QString session = root + QStringLiteral("/.tarvex-updater-backup/session-1-1");
    QString state;
    QVector<JournalEntry> entries;
    if (transactionjournal::parse(bytes, InstallationId, root, session, &state, &entries)
        != transactionjournal::ParseResult::Ok)
        return 0;
    if (!transactionjournal::isState(state) || entries.isEmpty() || entries.size() > transactionjournal::MaxEntries)
        __builtin_trap();
    for (const JournalEntry &entry : qAsConst(entries)) {
        if (!entry.target.startsWith(root + QLatin1Char('/')) || !entry.backup.startsWith(session + QLatin1Char('/'))
            || entry.new_size < 0 || (entry.had_original ? entry.original_size < 0 : entry.original_size != -1))
            __builtin_trap();
    }
    // What the writer makes of the entries is read back the same.
    const QByteArray again = transactionjournal::serialize(state, InstallationId, entries);
    QString stateAgain;
    QVector<JournalEntry> entriesAgain;
    if (transactionjournal::parse(again, InstallationId, root, session, &stateAgain, &entriesAgain)
            != transactionjournal::ParseResult::Ok
        || stateAgain != state || entriesAgain.size() != entries.size())
        __builtin_trap();
    return 0;
}
