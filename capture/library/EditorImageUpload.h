#pragma once
// Uploads one image to the Morlith editor-image service.

#include <string>

namespace capture {

inline constexpr const char *kEditorImagePath = "/editor/insert_imageNew.php";

// "images/jpg", "images/jpeg", "images/png" or "images/gif" from the text
// after the path's last "." in any letter case; "" for any other.
std::string EditorImageType(const std::string &imagePath);

// The service's reply with every "||" removed; "" when nothing was sent,
// nothing came back, or the reply is no success: an error status (400 or
// more), a body cut short or malformed, or the deadline passed.
std::string UploadEditorImage(const std::string &imagePath);

// text without any "||".
std::string RemoveDoubleBars(std::string text);

} // namespace capture
