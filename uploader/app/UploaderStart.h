#pragma once
// The uploader's start, from the settings identity to the event loop.

// Runs the uploader; returns its exit code.
int runUploader(int argc, char **argv);
