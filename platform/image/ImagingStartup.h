#pragma once
/* The image layer's start and stop for callers in C, as a program starts and
   stops the system's drawing library around its use of the capture library.
   Exported from libcaptureimaging.so. */

#ifdef __cplusplus
extern "C" {
#endif

/* Starts the layer (fonts and the JPEG codec). 0 on success, 1 when it
   cannot draw text or encode JPEG files. Starting it again is harmless. */
__attribute__((visibility("default"))) int ImagingStartup(void);

/* Stops the layer when it was started. */
__attribute__((visibility("default"))) void ImagingShutdown(void);

#ifdef __cplusplus
}
#endif
