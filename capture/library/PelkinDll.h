#pragma once
// The capture library's exported functions. Strings are zero-terminated byte
// strings; paths are passed through unchanged (UTF-8 on Linux). Output
// buffers belong to the caller.

#include <stdbool.h>
#include <stdint.h>

#if defined(PELKINDLL_BUILD)
#define PELKIN_EXPORT __attribute__((visibility("default")))
#else
#define PELKIN_EXPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

// Size of the caller's buffer for the contact sheet's path.
#define PELKIN_IMAGE_PATH_SIZE 260
// Size of the caller's buffer for an image upload's reply.
#define PELKIN_REPLY_SIZE 4096

// Folder that receives contact sheets. Always true.
PELKIN_EXPORT bool vktSetOutputImagePath(const char *folder);

// Folder that receives single frames and their play-time copies; every
// missing folder of the path is created. Always true.
PELKIN_EXPORT bool vktSetTempImagepath(const char *folder);

// Captures columns x rows frames and composes a contact sheet; its path goes
// into outImagePath (PELKIN_IMAGE_PATH_SIZE bytes). Without a video stream the
// buffer is left as it is; when no sheet was written it receives "", as it
// does when the path would not fit (the sheet is then removed). Always true.
PELKIN_EXPORT bool vktGetSnapShot(int columns, int rows, const char *videoPath, char *outImagePath);

// Does nothing. Always false.
PELKIN_EXPORT bool vktGetSnapShot2(void);

// Probes a video and keeps the result under fileNo (fileNo 0 is not kept);
// resolution class: 3 from a width of 1600, 2 from 1000, 1 below, 4 without a
// video stream or when the probe failed.
PELKIN_EXPORT int vktGetVideoInfoEx(int64_t fileNo, const char *videoPath, int64_t bbsNo);

// Reports the kept probe result of fileNo to the video-info service (up to
// five tries) and forgets it.
PELKIN_EXPORT void vktVideoInfoFeedback(int64_t fileNo);

// Captures frameCount frames, uploads each as an editor image and reports the
// uploaded ones for a board and file number. True when one was uploaded.
PELKIN_EXPORT bool vktMorlithSnapshot(int64_t bbsNo, int64_t fileNo, int frameCount, const char *videoPath);

// Uploads one image (jpg, jpeg, png or gif); the service's reply, without its
// "||", goes into outReply (PELKIN_REPLY_SIZE bytes) and the result is true.
// An empty reply, or one that does not fit, gives false and leaves outReply
// untouched.
PELKIN_EXPORT bool vktMorlithImageUpload(const char *imagePath, char *outReply);

#ifdef __cplusplus
}
#endif
