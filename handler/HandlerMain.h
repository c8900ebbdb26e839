#pragma once
// The upload handler's run: registration of its URL scheme, the update
// check, and the one link of its command line.

// Runs the handler; returns its exit code.
int runHandler(int argc, char **argv);
