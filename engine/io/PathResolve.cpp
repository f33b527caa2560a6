#include "engine/io/PathResolve.h"

#include <dirent.h>
#include <memory>
#include <sys/stat.h>
#include <vector>

namespace engine {

namespace {

bool Exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

bool EqualNoCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && UpperAscii(a) == UpperAscii(b);
}

// The entry of `folder` equal to `name` ignoring case; the exact name wins.
std::optional<std::string> MatchInFolder(const std::string& folder, const std::string& name) {
    std::string dir = folder.empty() ? "." : folder;
    if (Exists(dir + "/" + name))
        return name;
    std::unique_ptr<DIR, int (*)(DIR*)> d(::opendir(dir.c_str()), ::closedir);
    if (!d)
        return std::nullopt;
    std::optional<std::string> found;
    while (dirent* e = ::readdir(d.get())) {
        std::string entry = e->d_name;
        if (EqualNoCase(entry, name)) {
            // Several entries may differ only in case: take the first in name order so
            // the choice does not depend on the directory's internal order.
            if (!found || entry < *found)
                found = entry;
        }
    }
    return found;
}

} // namespace

std::string UpperAscii(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return s;
}

std::optional<std::string> ResolvePath(const std::string& path) {
    if (path.empty())
        return std::nullopt;
    if (Exists(path))
        return path;
    std::vector<std::string> parts;
    std::size_t start = 0;
    bool absolute = path[0] == '/';
    while (start <= path.size()) {
        std::size_t slash = path.find('/', start);
        if (slash == std::string::npos)
            slash = path.size();
        std::string part = path.substr(start, slash - start);
        if (!part.empty())
            parts.push_back(part);
        start = slash + 1;
    }
    std::string current = absolute ? "/" : "";
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const std::string& part = parts[i];
        std::string next;
        if (part == "." || part == "..") {
            next = part;
        } else {
            std::string folder = current.empty() ? "" : current;
            if (!folder.empty() && folder != "/" && folder.back() == '/')
                folder.pop_back();
            auto match = MatchInFolder(folder.empty() ? "" : folder, part);
            if (!match)
                return std::nullopt;
            next = *match;
        }
        if (!current.empty() && current.back() != '/')
            current += '/';
        current += next;
    }
    return Exists(current) ? std::optional<std::string>(current) : std::nullopt;
}

std::string FolderOf(const std::string& path) {
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return "";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string FileNameOf(const std::string& path) {
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string ExtensionOf(const std::string& path) {
    std::string name = FileNameOf(path);
    std::size_t dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? "" : name.substr(dot);
}

std::string BaseNameOf(const std::string& path) {
    std::string name = FileNameOf(path);
    std::size_t dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

std::optional<std::string> FindCompanion(const std::string& tablePath, const std::string& extension) {
    std::string folder = FolderOf(tablePath);
    std::string wanted = BaseNameOf(tablePath) + extension;
    auto match = MatchInFolder(folder, wanted);
    if (!match)
        return std::nullopt;
    return folder.empty() ? *match : (folder == "/" ? "/" + *match : folder + "/" + *match);
}

} // namespace engine
