/*
 * Splits and joins paths as plain text, and makes folders by growing a prefix of the path.
 */
#include "DirectoryPath.h"

#include <sys/stat.h>

namespace capture {

void CreateDirectoryPath(const std::string &path)
{
    std::string sofar;
    sofar.reserve(path.size());
    for (std::size_t i = 0; i < path.size(); ++i) {
        const char c = path[i];
        // For "/a/b" the first slash finds sofar empty and makes nothing, the second makes "/a";
        // the call after the loop makes "/a/b".
        if (c == '/' && !(i > 0 && path[i - 1] == ':') && !sofar.empty())
            ::mkdir(sofar.c_str(), 0777);
        sofar.push_back(c);
    }
    if (!path.empty())
        ::mkdir(path.c_str(), 0777);
}

std::string JoinPath(const std::string &folder, const std::string &name)
{
    return folder.empty() ? name : folder + "/" + name;
}

std::string FileNameOf(const std::string &path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace capture
