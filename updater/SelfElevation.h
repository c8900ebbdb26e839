#pragma once
// An updater that cannot change its installation (not root, the folder not
// writable) starts itself again through the elevation program of config.ini,
// with the arguments it was started with; this run then ends without
// touching anything. A declined prompt therefore changes nothing on disk.

// True when the elevated run was handed over and this process should end.
// False when the updater has the rights it needs, or when the elevation
// program is unusable (a warning is logged and the run goes on as it is).
// Needs the application object.
bool restartedThroughElevation();
