#pragma once
// Plain records shared by the updater's steps: a validated manifest entry,
// a verified download, a journal entry and a file replaced in this process.

#include <QString>
#include <QtGlobal>

// One validated entry of a build's manifest ("fileinfo.json").
struct ManifestEntry {
    QString filename;  // as in the manifest
    QString filepath;  // cleaned relative folder, "" for the installation folder
    QString checksum;  // 32 lower-case hexadecimal digits (MD5)
    QString target;    // cleaned absolute path in the installation folder
    QString runarg;    // parameters of a post-update program
    qint64 size = -1;  // expected byte count, -1 when not verified
    bool run = false;  // run after the update
    bool runwait = false; // wait for it; false whenever run is false
};

// A verified download: its manifest entry and the staging file holding it.
struct StagedFile : ManifestEntry {
    StagedFile() = default;
    StagedFile(const ManifestEntry &entry, const QString &stagingPath)
        : ManifestEntry(entry), staging_path(stagingPath) {}
    QString staging_path;
};

// One entry of the transaction journal in memory.
struct JournalEntry {
    QString relative_path;
    QString target;
    QString backup;
    QString staging_path;
    QString checksum;
    QString original_sha256;
    QString new_sha256;
    qint64 original_size = -1;
    qint64 new_size = -1;
    qint64 manifest_size = -1;
    bool had_original = false;
};

// A file replaced in this process and not yet undone.
struct AppliedFile {
    AppliedFile() = default;
    explicit AppliedFile(const JournalEntry &e)
        : relative_path(e.relative_path), target(e.target), backup(e.backup),
          original_sha256(e.original_sha256), new_sha256(e.new_sha256),
          original_size(e.original_size), new_size(e.new_size), had_original(e.had_original) {}
    QString relative_path;
    QString target;
    QString backup;
    QString original_sha256;
    QString new_sha256;
    qint64 original_size = -1;
    qint64 new_size = -1;
    bool had_original = false;
};
