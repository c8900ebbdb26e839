/*
 * Turns failures and notes into single stderr lines, and shortens a long reply before it is quoted
 * in one.
 */
#include "Diagnostics.h"

#include <cstdio>

namespace capture {

void ReportFailure(const char *component, int number)
{
    std::fprintf(stderr, "########Error File: %s Line %d\n", component, number);
}

std::string ReplyExcerpt(const std::string &reply)
{
    if (reply.size() <= kReplyExcerptBytes)
        return reply;
    // The count is the whole reply's: 3000 bytes give the first 1024, then " ... (3000 bytes)".
    return reply.substr(0, kReplyExcerptBytes) + " ... (" + std::to_string(reply.size()) + " bytes)";
}

void ReportNote(const char *text)
{
    std::fprintf(stderr, "%s\n", text);
}

} // namespace capture
