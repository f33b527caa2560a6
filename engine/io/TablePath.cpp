#include "engine/io/TablePath.h"

#include "engine/io/PathResolve.h"

#include <filesystem>
#include <sys/stat.h>
#include <system_error>

namespace engine {

std::string AbsoluteTablePath(const std::string& name, const std::string& directory) {
    if (name.empty() || name[0] == '/' || directory.empty())
        return name;
    std::string dir = directory;
    if (dir.back() != '/')
        dir += '/';
    return dir + name;
}

namespace {

// RealTablePath of a path ResolvePath found.
std::optional<std::string> RealOfFound(const std::string& found) {
    // A link to a folder leads to the same folder, and the name stays the
    // one the user knows; only a link of the file itself leads elsewhere.
    struct stat st {};
    if (::lstat(found.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
        return found;
    std::error_code ec;
    const auto real = std::filesystem::canonical(std::filesystem::path(found), ec);
    if (ec)
        return std::nullopt; // a link to nothing
    return real.generic_string();
}

// Whether `path` exists as written and is no link itself: then it is both
// what ResolvePath finds and the real file, known by one look.
bool PlainAsWritten(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::lstat(path.c_str(), &st) == 0 && !S_ISLNK(st.st_mode);
}

} // namespace

std::optional<std::string> RealTablePath(const std::string& path) {
    if (PlainAsWritten(path))
        return path;
    const auto found = ResolvePath(path);
    if (!found)
        return std::nullopt;
    return RealOfFound(*found);
}

std::string RulesTablePath(const std::string& asGiven) {
    if (PlainAsWritten(asGiven))
        return asGiven;
    const auto found = ResolvePath(asGiven);
    const auto real = found ? RealOfFound(*found) : std::nullopt;
    if (!found || !real || *found == *real)
        return asGiven;
    std::error_code ec;
    const auto folder = std::filesystem::canonical(
        std::filesystem::path(FolderOf(*found).empty() ? "." : FolderOf(*found)), ec);
    if (!ec && folder.generic_string() == FolderOf(*real))
        return asGiven; // a link beside its target
    return *real;
}

std::string CanonicalTablePath(const std::string& name, const std::string& directory) {
    std::string path = AbsoluteTablePath(name, directory);
    if (auto found = ResolvePath(path))
        path = *found;
    std::error_code ec;
    auto canonical = std::filesystem::weakly_canonical(std::filesystem::path(path), ec);
    if (ec)
        return std::filesystem::path(path).lexically_normal().generic_string();
    return canonical.generic_string();
}

namespace {

std::string ExistingFile(const std::string& path) {
    struct stat st {};
    if (!path.empty() && ::stat(path.c_str(), &st) == 0)
        return S_ISREG(st.st_mode) ? path : std::string();
    std::error_code ec;
    if (auto found = ResolvePath(path); found && std::filesystem::is_regular_file(*found, ec))
        return *found;
    return {};
}

} // namespace

std::string FindTableFile(const std::string& path) {
    if (!ExtensionOf(FileNameOf(path)).empty())
        return ExistingFile(path);
    for (const char* ext : {".DB", ".DBF"})
        if (std::string found = ExistingFile(path + ext); !found.empty())
            return found;
    return ExistingFile(path);
}

} // namespace engine
