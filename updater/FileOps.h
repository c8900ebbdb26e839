#pragma once
// Every change the updater makes to the file system goes through these
// functions: durable creation through QSaveFile, renames that never replace
// and never copy, removals, folder creation, backup copies and permission
// changes. The folder entries each change touched are synced to disk before
// any change in another folder is made, so changes reach the disk in the
// order they were made and a journal state that was written survives a power
// loss; a run of changes in one folder shares one sync of that folder.
//
// The test build of the updater (UPDATER_TEST_HOOKS, never the shipped
// program) counts every change and can follow a fault plan: the N-th change
// fails (nothing is changed, the call reports failure), every change from the
// N-th on fails (the disk stays exactly as a kill before the N-th change
// leaves it), or the process ends at once before the N-th change (SIGKILL).
// The test program reads a plan from the file updaternames::FaultPlan in the
// installation folder, one item per line, and removes the file again:
//   fail <N>        the N-th change (1-based) fails
//   fail-from <N>   the N-th change and every later one fail
//   kill <N>        the process ends with SIGKILL just before the N-th change
//   trace <path>    every change is appended to <path> as "<n> <op> <path>"

#include <QFileDevice>
#include <QString>

class QByteArray;
class QSaveFile;

namespace FileOps {

// QSaveFile without direct-write fallback, opened write-only (one change:
// the temporary file is created next to the target).
bool openSaveFile(QSaveFile &file);
// Commits an open QSaveFile (one change: the temporary file replaces the
// target) and syncs the folder that holds it: at once, a failed sync failing
// the call (Now), or with the next change elsewhere or the next flush
// (Deferred, for files nothing relies upon before then). Cancels the file on
// failure.
enum class FolderSync { Now, Deferred };
bool commitSaveFile(QSaveFile &file, FolderSync sync = FolderSync::Now);
// Replaces the file at `path` as a whole with `data` (open, write, commit).
bool writeFileAtomically(const QString &path, const QByteArray &data);

// Renames `from` to `to` within one file system. Fails when something is
// already at `to` (links included) and never falls back to copying. Syncs
// both folders.
bool rename(const QString &from, const QString &to);
// Removes a file or a link (never what a link points to).
bool removeFile(const QString &path);
// Removes an empty folder.
bool removeEmptyFolder(const QString &path);
// Creates the folder and every missing parent (one change per folder made).
bool makePath(const QString &path);
// Copies a regular file to a new path that must not exist yet, keeping its
// permission bits; the copy is complete or absent.
bool copyFile(const QString &from, const QString &to);
// Sets the permission bits of a file.
bool setPermissions(const QString &path, QFileDevice::Permissions permissions);

// Flushes a folder's entries to disk (not counted: it changes nothing).
bool syncFolder(const QString &folder);
// Syncs every folder whose changed entries are not on disk yet.
void flushPendingSyncs();

// Why the last failing call failed.
QString lastError();

#ifdef UPDATER_TEST_HOOKS
// The test build's fault plan; see the top of this file.
enum class FaultKind { None, Fail, FailFrom, Kill };
void setFaultPlan(FaultKind kind, int change);
void setTracePath(const QString &path);
// Follows the plan file in the installation folder when it is a regular
// file owned by this process's user and writable by nobody else; removes it.
void armFromInstallation(const QString &installDir);
// Number of changes counted so far in this process.
int changeCount();
void resetChangeCount();
#endif

} // namespace FileOps
