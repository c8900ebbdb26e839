#pragma once
// Diagnostics of the capture library. They go to standard error only, so a
// console caller's standard output carries nothing but its own output.

#include <cstddef>
#include <string>

namespace capture {

// The most of a peer's reply that a diagnostic line quotes.
inline constexpr std::size_t kReplyExcerptBytes = 1024;

// The first kReplyExcerptBytes bytes of reply, followed by
// " ... (<n> bytes)" when it is longer.
std::string ReplyExcerpt(const std::string &reply);

// Writes "########Error File: <component> Line <number>\n".
void ReportFailure(const char *component, int number);

// Writes one free-form line (a line feed is added).
void ReportNote(const char *text);

} // namespace capture
