#pragma once

#include <optional>
#include <string>
#include <sys/stat.h>
#include <unordered_map>
#include <vector>

namespace engine {

// The program names tables in upper case and the file systems here are
// case-sensitive: a path that does not exist as written is looked up
// component by component, each matched in its folder by its upper case for all
// of Unicode (UpperName), as the program upper-cases. Returns the path as it
// exists, or nothing.
std::optional<std::string> ResolvePath(const std::string& path);

// The companion of a table with another extension (".PX", ".VAL", ".X02"...),
// found in the table's folder whatever the case of the extension or the base
// name: the exact name first, then the table's own base name with the
// extension in another case, then another case of the base name unless it
// is exactly the base name of another table there (ORDERS.PX is ORDERS.DB's,
// never orders.db's). `extension` includes the dot. Returns nothing when
// there is none.
std::optional<std::string> FindCompanion(const std::string& tablePath,
                                         const std::string& extension);
// Every companion of the table by that rule, one per extension, in name order.
std::vector<std::string> TableCompanions(const std::string& tablePath);
// The files named like the table but for the case of the base name that are
// another table's by that rule (its twin's), in name order.
std::vector<std::string> TwinFiles(const std::string& tablePath);

// While one lives, the lookups above made on this thread look at each path
// (a folder, a name) once and trust what they saw: opening one table asks
// about its folder and its own name many times over. For a step that changes
// no file, such as one try at reading a table's structure; scopes nest.
class TLookScope {
public:
    TLookScope();
    ~TLookScope();
    TLookScope(const TLookScope&) = delete;
    TLookScope& operator=(const TLookScope&) = delete;

private:
    std::unordered_map<std::string, std::optional<struct stat>>* FOuter;
    std::unordered_map<std::string, std::optional<struct stat>> FLooks;
};

// Path pieces, with '/' as the separator.
std::string FolderOf(const std::string& path);    // "" for a bare name
std::string FileNameOf(const std::string& path);  // last component
std::string BaseNameOf(const std::string& path);  // last component without extension
std::string ExtensionOf(const std::string& path); // with the dot, "" if none
std::string UpperAscii(std::string s);

} // namespace engine
