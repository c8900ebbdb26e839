#pragma once
// Stands in for the unhandled-exception filter and DbgHelp minidumps: on a
// crash signal a text report (signal, fault address, backtrace, memory map)
// is written beside the executable, then the process dies of that signal.

#include <cstddef>

namespace crashreport {

// Installs the handler for SIGSEGV, SIGBUS, SIGFPE, SIGILL and SIGABRT and
// keeps the handlers it replaces. False when it could not be installed.
bool installCrashDumpFilter();

// Puts back the handlers that installCrashDumpFilter replaced.
void restorePreviousFilter();

// Formats "<base>-<year>-<month>-<day> <hour>_<minute>_<second>.dmp" without
// leading zeros into out (at most size - 1 bytes and a zero). Uses no library
// call, so the signal handler can use it. False when it does not fit.
bool formatReportName(char *out, std::size_t size, const char *base, int year, int month, int day,
                      int hour, int minute, int second);

// The executable's path without its extension, as the report names use it.
// Filled by installCrashDumpFilter.
const char *executableBase();

} // namespace crashreport
