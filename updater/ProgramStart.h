#pragma once
// How the updater starts programs: post-update programs through the shell
// (waited for when asked), the uploader at the signed-in user's rights and
// the upload handler with the updater's own rights.

#include "CommandLine.h"

#include <QString>
#include <QStringList>

// Windows command-line quoting of one argument, and each argument quoted and
// joined by single blanks: the same rule as the other programs'.
using platform::joinArguments;
using platform::quoteArgument;

// Starts `program` with one command-line text of `parameters`. Waiting, the
// program must end by itself with exit code 0; its code is stored when
// `exitCode` is given.
bool shellExecuteProgram(const QString &program, const QString &parameters, bool wait, bool elevated,
                         int *exitCode);

// The uploader's start: an elevated updater starts it at the signed-in
// user's rights, one that is not elevated through the shell.
bool startUnelevated(const QString &program, const QStringList &arguments);
bool runViaScheduledTask(const QString &program, const QString &parameters);

// The upload handler's start: the updater's own rights, its own path first
// on the command line, current folder = its folder.
bool startWithCurrentRights(const QString &program, const QStringList &arguments);
