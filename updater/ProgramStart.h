#pragma once
// How the updater starts programs: post-update programs through the shell
// (waited for when asked, elevated where the updater lacks the rights), and
// its caller, the uploader or the upload handler, at the signed-in user's
// rights.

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

// A start with the updater's own rights, its own path first on the command
// line, current folder = its folder. Not the handler's restart here: a root
// updater is another user than the one whose link the handler carries.
bool startWithCurrentRights(const QString &program, const QStringList &arguments);
