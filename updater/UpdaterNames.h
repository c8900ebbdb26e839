#pragma once
// Names of the updater's own files and folders in the installation, shared
// by the steps that create, check, recover and remove them.

namespace updaternames {

// Folder below the installation folder that holds the updater's sessions;
// no manifest target may lie in it.
constexpr const char *BackupRoot = ".tarvex-updater-backup";
// A session whose files were proven to be in the state its journal names
// is renamed below the backup root with this prefix; recovery removes such
// a folder without judging its journal again.
constexpr const char *FinishedSessionPrefix = "finished-";
// Folders of one session: staged downloads, backups of replaced files, and
// new files moved aside by a rollback.
constexpr const char *Downloads = "downloads";
constexpr const char *Originals = "originals";
constexpr const char *Discarded = "discarded";
// The folders the run created for new files, one per line, parents first;
// written before each folder is made, so a rollback can remove them again.
constexpr const char *CreatedFolders = "created-folders";
// The test build's fault plan in the installation folder. The shipped
// program never reads it, and no manifest may name it.
constexpr const char *FaultPlan = ".tarvex-updater-fault-plan";

} // namespace updaternames
