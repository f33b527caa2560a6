#include "engine/io/TablePath.h"

#include "engine/io/PathResolve.h"

#include <filesystem>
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
