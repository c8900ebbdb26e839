#pragma once

#include <string>

namespace capture {

// Creates every folder along path, then the folder of the whole path.
// Separators are "/"; one that follows ":" starts no folder. Errors and
// folders that exist already are ignored, and the root is never created.
void CreateDirectoryPath(const std::string &path);

// folder + "/" + name; name alone when folder is empty.
std::string JoinPath(const std::string &folder, const std::string &name);

// The part of a path after its last "/" (the whole path when it has none).
std::string FileNameOf(const std::string &path);

} // namespace capture
