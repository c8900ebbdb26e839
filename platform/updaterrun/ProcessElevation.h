#pragma once
// Stands in for the process token's elevation query (TokenElevation):
// on this platform a process is elevated when it runs as root.

namespace updaterrun {

enum class Elevation { Unknown, Limited, Elevated };

// Elevated when the effective user is root. Tests may override the answer
// (Unknown makes the query fail).
Elevation processElevation();
void overrideElevationForTesting(Elevation elevation);
void clearElevationOverride();

} // namespace updaterrun
