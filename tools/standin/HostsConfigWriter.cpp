/*
 * Edits the file as a list of lines so that text it does not understand passes through unchanged.
 * One pass rewrites matching entries in place and notes where the group ends; keys not met are
 * then inserted there. The result replaces the file only once it is completely written.
 */
#include "HostsConfigWriter.h"

#include "ImplementationConfig.h"

#include <QFile>
#include <QFileInfo>
#include <QDir>
#include <QRegularExpression>
#include <QSaveFile>

QStringList knownHostKeys()
{
    QStringList keys;
    const QString prefix = QStringLiteral("hosts/");
    for (const QString &key : ImplementationConfig::defaults().keys()) {
        if (key.startsWith(prefix))
            keys << key.mid(prefix.size());
    }
    keys.sort();
    return keys;
}

bool writeHostsConfig(const QString &path, const QString &origin, const QStringList &keys,
                      QString *error)
{
    QStringList lines;
    QFile existing(path);
    if (existing.exists()) {
        if (!existing.open(QIODevice::ReadOnly | QIODevice::Text)) {
            *error = QStringLiteral("cannot read %1: %2").arg(path, existing.errorString());
            return false;
        }
        lines = QString::fromUtf8(existing.readAll()).split('\n');
        // The final newline leaves an empty last element. Dropping it keeps each run from adding a
        // blank line, since the write below appends a newline again.
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
    }

    // Set each key inside [hosts], whether it is there, commented out, or missing.
    static const QRegularExpression section(QStringLiteral("^\\s*\\[(.*)\\]\\s*$"));
    // The optional ";" makes a commented entry match too: "; shop = x" captures "shop" and is
    // rewritten as an active line.
    static const QRegularExpression entry(QStringLiteral("^\\s*;?\\s*([A-Za-z0-9_]+)\\s*="));
    QStringList pending = keys;
    int hostsEnd = -1; // index after the last line of [hosts]
    bool inHosts = false;
    for (int i = 0; i < lines.size(); ++i) {
        const auto sectionMatch = section.match(lines[i]);
        if (sectionMatch.hasMatch()) {
            inHosts = sectionMatch.captured(1).trimmed() == QLatin1String("hosts");
            if (inHosts)
                hostsEnd = i + 1;
            continue;
        }
        if (!inHosts)
            continue;
        const auto entryMatch = entry.match(lines[i]);
        // Every occurrence, so no later duplicate overrides the origin.
        if (entryMatch.hasMatch() && keys.contains(entryMatch.captured(1))) {
            lines[i] = entryMatch.captured(1) + QLatin1Char('=') + origin;
            pending.removeAll(entryMatch.captured(1));
        }
        // Comments and blank lines count as well, and a later [hosts] group moves the mark, so
        // missing keys go after the last line of the last such group.
        hostsEnd = i + 1;
    }
    if (hostsEnd < 0) {
        lines << QStringLiteral("[hosts]");
        hostsEnd = lines.size();
    }
    // Advancing the index keeps the new lines in the order of keys.
    for (const QString &key : pending)
        lines.insert(hostsEnd++, key + QLatin1Char('=') + origin);

    // The result is not checked here; a folder that could not be made shows up as a failure to
    // open.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Text)) {
        *error = QStringLiteral("cannot write %1: %2").arg(path, out.errorString());
        return false;
    }
    out.write((lines.join('\n') + '\n').toUtf8());
    // QSaveFile writes to a temporary file and remembers write errors, so a failed write surfaces
    // here and the old file stays.
    if (!out.commit()) {
        *error = QStringLiteral("cannot write %1: %2").arg(path, out.errorString());
        return false;
    }
    return true;
}
