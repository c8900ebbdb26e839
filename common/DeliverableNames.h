#pragma once
// File names of the deliverables, kept in one place. On Linux the programs
// carry no ".exe"; the capture library is a shared object.

namespace deliverable {
inline constexpr const char *Uploader = "Tarvexio";
inline constexpr const char *Handler = "Drovik";
inline constexpr const char *CaptureTool = "Pelkin";
inline constexpr const char *CaptureLibrary = "libPelkinDll.so";
inline constexpr const char *Updater = "Updater";
inline constexpr const char *CategoryDatabase = "site.db";
inline constexpr const char *ImplementationConfig = "config.ini";
} // namespace deliverable
