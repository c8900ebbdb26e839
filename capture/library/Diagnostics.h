#pragma once
// Diagnostics of the capture library. They go to standard error only, so a
// console caller's standard output carries nothing but its own output.

namespace capture {

// Writes "########Error File: <component> Line <number>\n".
void ReportFailure(const char *component, int number);

// Writes one free-form line (a line feed is added).
void ReportNote(const char *text);

} // namespace capture
