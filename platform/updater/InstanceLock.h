#pragma once
// Stands in for the named global mutex that keeps two updaters off one
// installation: an exclusive lock on a lock file outside the installation
// folder, released by the kernel when the process dies.

#include <QString>

// Folder that holds the lock files; shared by every user of the machine.
QString instanceLockFolder();

// True when this process now holds the lock of `installId`; false for an
// empty id, when this process already holds one, or when another process
// holds it (or the lock file cannot be opened). The lock stays until the
// process exits; it is never inherited by started programs.
bool acquireSingleInstance(const QString &installId);

// Gives the held lock up and removes its file, as a named mutex goes with
// its last handle (the exit handler does this; in-process tests too). A
// process that dies keeps no lock; its file is reused by the next start.
void releaseSingleInstance();
