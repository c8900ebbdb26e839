/*
 * Both functions pass their text as %s arguments, so percent signs in it print literally.
 */
#include "Diagnostics.h"

#include <cstdio>

namespace capture {

void ReportFailure(const char *component, int number)
{
    std::fprintf(stderr, "########Error File: %s Line %d\n", component, number);
}

void ReportNote(const char *text)
{
    std::fprintf(stderr, "%s\n", text);
}

} // namespace capture
