/* A plain C program that uses the capture library as a caller in C would:
   it loads libPelkinDll.so and the image layer from a folder at run time,
   starts the image layer, makes one capture and prints the sheet's path.

     capture_c_caller <library folder> <out dir> <temp dir> <video> <columns> <rows>

   Exit status 0 when a sheet was reported, 1 when none was, 2 on a load failure. */

#include "ImagingStartup.h"
#include "PelkinDll.h"

#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

typedef int (*StartupFunction)(void);
typedef void (*ShutdownFunction)(void);
typedef bool (*FolderFunction)(const char *);
typedef bool (*SnapShotFunction)(int, int, const char *, char *);

static void *load(const char *folder, const char *name)
{
    char path[4096];
    snprintf(path, sizeof path, "%s/%s", folder, name);
    void *handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        fprintf(stderr, "%s\n", dlerror());
    return handle;
}

int main(int argc, char **argv)
{
    if (argc < 7) {
        fprintf(stderr, "usage: %s <library folder> <out dir> <temp dir> <video> <columns> <rows>\n", argv[0]);
        return 2;
    }
    void *imaging = load(argv[1], "libcaptureimaging.so");
    void *capture = load(argv[1], "libPelkinDll.so");
    if (!imaging || !capture)
        return 2;
    StartupFunction startup = (StartupFunction)dlsym(imaging, "ImagingStartup");
    ShutdownFunction shutdown = (ShutdownFunction)dlsym(imaging, "ImagingShutdown");
    FolderFunction setOutput = (FolderFunction)dlsym(capture, "vktSetOutputImagePath");
    FolderFunction setTemp = (FolderFunction)dlsym(capture, "vktSetTempImagepath");
    SnapShotFunction snapShot = (SnapShotFunction)dlsym(capture, "vktGetSnapShot");
    if (!startup || !shutdown || !setOutput || !setTemp || !snapShot) {
        fprintf(stderr, "an entry point is missing\n");
        return 2;
    }
    if (startup() != 0)
        return 2;

    char sheet[PELKIN_IMAGE_PATH_SIZE];
    memset(sheet, 0, sizeof sheet);
    setOutput(argv[2]);
    setTemp(argv[3]);
    snapShot(atoi(argv[5]), atoi(argv[6]), argv[4], sheet);
    shutdown();
    printf("%s\n", sheet);
    dlclose(capture);
    dlclose(imaging);
    return sheet[0] ? 0 : 1;
}
