/*
 * Reads a mimeapps.list into a list of lines, changes single association lines in it and writes it
 * back. The public methods share one path: read() loads the lines, editSection() applies a small
 * id-list change to one section at a time, and write() runs only if some edit reported a change.
 * Nothing is cached between calls, so each call sees the file as it is on disk at that moment.
 */
#include "MimeAppsList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace platform {
namespace {

const QString DefaultSection = QStringLiteral("Default Applications");
const QString AddedSection = QStringLiteral("Added Associations");
const QString RemovedSection = QStringLiteral("Removed Associations");

// "[Name]" -> "Name"; empty for any other line.
QString sectionName(const QString &line)
{
    // "[]" gives an empty name too, so sectionRange() treats it as an ordinary body line.
    const QString trimmed = line.trimmed();
    if (trimmed.size() >= 2 && trimmed.startsWith(QLatin1Char('[')) && trimmed.endsWith(QLatin1Char(']')))
        return trimmed.mid(1, trimmed.size() - 2);
    return QString();
}

// For "type=a;b;" with the given type: true and the ids a, b.
bool entryOf(const QString &line, const QString &mimeType, QStringList *ids)
{
    // Only the first equals sign splits the line. Blank ids are dropped, so "type=a;; b;" gives a
    // and b.
    const int equals = line.indexOf(QLatin1Char('='));
    if (equals < 0 || line.trimmed().startsWith(QLatin1Char('#')))
        return false;
    if (line.left(equals).trimmed() != mimeType)
        return false;
    if (ids) {
        ids->clear();
        for (const QString &id : line.mid(equals + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts))
            if (!id.trimmed().isEmpty())
                ids->append(id.trimmed());
    }
    return true;
}

QString entryLine(const QString &mimeType, const QStringList &ids)
{
    return mimeType + QLatin1Char('=') + ids.join(QLatin1Char(';')) + QLatin1Char(';');
}

// Line range [begin, end) of a section's body; begin = -1 when missing.
void sectionRange(const QStringList &lines, const QString &section, int &begin, int &end)
{
    // For the lines "[A]", "x=1;", "", "[B]", section A gives begin 1 and end 3: the blank line
    // belongs to the body. Any next header ends the range, so if a section occurs twice only its
    // first body is seen.
    begin = -1;
    end = lines.size();
    for (int i = 0; i < lines.size(); ++i) {
        const QString name = sectionName(lines.at(i));
        if (name.isEmpty())
            continue;
        if (begin >= 0) {
            end = i;
            return;
        }
        if (name == section)
            begin = i + 1;
    }
}

// Applies `edit` to the ids of every line of the type in the section; a
// line left empty is removed. With `addIfMissing` a section or line that
// does not exist is created from the ids `edit` gives an empty list.
template <typename Edit>
bool editSection(QStringList &lines, const QString &section, const QString &mimeType,
                 bool addIfMissing, Edit edit)
{
    int begin = 0;
    int end = 0;
    sectionRange(lines, section, begin, end);
    bool changed = false;
    bool found = false;
    if (begin >= 0) {
        for (int i = begin; i < end; ++i) {
            QStringList ids;
            if (!entryOf(lines.at(i), mimeType, &ids))
                continue;
            // Set even when the edit then empties and removes the line, so the code below does not
            // add it again.
            found = true;
            const QStringList before = ids;
            edit(ids);
            // An unchanged id list leaves the line's own text alone, including its spacing,
            // instead of rebuilding it through entryLine().
            if (ids == before)
                continue;
            changed = true;
            if (ids.isEmpty()) {
                lines.removeAt(i);
                // The next line has moved into slot i, so i steps back to visit it, and end
                // shrinks with the list.
                --i;
                --end;
            } else {
                lines[i] = entryLine(mimeType, ids);
            }
        }
    }
    if (found || !addIfMissing)
        return changed;
    // The edit starts from an empty list here; if it adds no id, no section or line is created.
    QStringList ids;
    edit(ids);
    if (ids.isEmpty())
        return changed;
    if (begin < 0) {
        // A blank line sets the new section apart, unless the file is empty or already ends with
        // one.
        if (!lines.isEmpty() && !lines.last().trimmed().isEmpty())
            lines.append(QString());
        lines.append(QLatin1Char('[') + section + QLatin1Char(']'));
        lines.append(entryLine(mimeType, ids));
    } else {
        // After the section's last non-blank line, so a blank line that
        // separates it from the next section stays where it is.
        int at = end;
        while (at > begin && lines.at(at - 1).trimmed().isEmpty())
            --at;
        lines.insert(at, entryLine(mimeType, ids));
    }
    return true;
}

} // namespace

MimeAppsList::MimeAppsList()
    : path(defaultFilePath())
{
}

MimeAppsList::MimeAppsList(const QString &filePath)
    : path(filePath)
{
}

QString MimeAppsList::defaultFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QStringLiteral("/mimeapps.list");
}

QString MimeAppsList::defaultApplication(const QString &mimeType) const
{
    QStringList lines;
    bool exists = false;
    if (!read(lines, exists) || !exists)
        return QString();
    int begin = 0;
    int end = 0;
    sectionRange(lines, DefaultSection, begin, end);
    // The begin test stops the loop for a missing section, where begin is -1 and must not be used
    // as an index.
    for (int i = begin; begin >= 0 && i < end; ++i) {
        QStringList ids;
        // The first line of the type decides, even if it holds no ids; value(0) then gives an
        // empty string.
        if (entryOf(lines.at(i), mimeType, &ids))
            return ids.value(0);
    }
    return QString();
}

bool MimeAppsList::setDefaultApplication(const QString &mimeType, const QString &desktopId)
{
    QStringList lines;
    bool exists = false;
    if (!read(lines, exists))
        return false;
    bool changed = editSection(lines, DefaultSection, mimeType, true,
                               [&](QStringList &ids) { ids = QStringList{desktopId}; });
    // Removing before prepending moves an id that is already listed to the front without
    // duplicating it: adding a to "b;a;" gives "a;b;". The |= operator does not short-circuit, so
    // each edit runs whatever the earlier ones returned.
    changed |= editSection(lines, AddedSection, mimeType, true, [&](QStringList &ids) {
        ids.removeAll(desktopId);
        ids.prepend(desktopId);
    });
    // Nothing is added here: a missing section or line already means that the id is not listed as
    // removed.
    changed |= editSection(lines, RemovedSection, mimeType, false,
                           [&](QStringList &ids) { ids.removeAll(desktopId); });
    return !changed || write(lines);
}

bool MimeAppsList::removeApplication(const QString &mimeType, const QString &desktopId)
{
    QStringList lines;
    bool exists = false;
    if (!read(lines, exists))
        return false;
    if (!exists)
        return true;
    // Other ids on the same lines stay, so a default line "a;b;" without a becomes "b;".
    const auto withoutId = [&](QStringList &ids) { ids.removeAll(desktopId); };
    bool changed = editSection(lines, DefaultSection, mimeType, false, withoutId);
    changed |= editSection(lines, AddedSection, mimeType, false, withoutId);
    return !changed || write(lines);
}

bool MimeAppsList::read(QStringList &lines, bool &exists) const
{
    lines.clear();
    const QFileInfo info(path);
    exists = info.exists();
    // A missing file counts as a successful read of no lines, which lets setDefaultApplication()
    // create it. False is kept for a path that exists but is no readable file, so that write()
    // never replaces content that was not loaded.
    if (!exists)
        return true;
    QFile file(path);
    if (!info.isFile() || !file.open(QIODevice::ReadOnly))
        return false;
    QString text = QString::fromUtf8(file.readAll());
    // The final line feed would make split() return an extra empty line; write() puts it back.
    // Empty text is not split at all, as that would give one empty line.
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    if (!text.isEmpty())
        lines = text.split(QLatin1Char('\n'));
    return true;
}

bool MimeAppsList::write(const QStringList &lines) const
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // The result of write() needs no check: QSaveFile remembers a write error and commit() then
    // fails, leaving the old file in place.
    file.write((lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    return file.commit();
}

} // namespace platform
