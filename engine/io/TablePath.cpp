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

std::optional<std::string> RealTablePath(const std::string& path) {
    const auto found = ResolvePath(path);
    if (!found)
        return std::nullopt;
    // A link to a folder leads to the same folder, and the name stays the
    // one the user knows; only a link of the file itself leads elsewhere.
    struct stat st {};
    if (::lstat(found->c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
        return found;
    std::error_code ec;
    const auto real = std::filesystem::canonical(std::filesystem::path(*found), ec);
    if (ec)
        return std::nullopt; // a link to nothing
    return real.generic_string();
}

std::string RulesTablePath(const std::string& asGiven) {
    const auto found = ResolvePath(asGiven);
    const auto real = RealTablePath(asGiven);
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
