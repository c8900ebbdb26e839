#pragma once
// The uploader's start, from the settings identity to the event loop.

// Runs the uploader; returns its exit code.
int runUploader(int argc, char **argv);

// Creates the Tarvex upload client; when it cannot be created, tells the
// seller to install it, opens its download page and returns false.
bool checkUploadClient();
