/*
 * Judges elevation by the effective user id, read afresh on each call, unless a test has set the
 * file-wide override, which wins until it is cleared.
 */
#include "ProcessElevation.h"

#include <unistd.h>

namespace updaterrun {
namespace {
bool overridden = false;
Elevation overrideValue = Elevation::Unknown;
} // namespace

Elevation processElevation()
{
    if (overridden)
        return overrideValue;
    return geteuid() == 0 ? Elevation::Elevated : Elevation::Limited;
}

void overrideElevationForTesting(Elevation elevation)
{
    overridden = true;
    overrideValue = elevation;
}

void clearElevationOverride()
{
    overridden = false;
}

} // namespace updaterrun
