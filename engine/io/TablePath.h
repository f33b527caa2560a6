#pragma once

#include <optional>
#include <string>

namespace engine {

// The one spelling of a table file's path that two names of the same file
// share: made absolute against `directory`, resolved case-insensitively where
// the name as written does not exist, and normalised (".", "..", symbolic
// links of existing parts). Names that resolve to nothing are only normalised.
std::string CanonicalTablePath(const std::string& name, const std::string& directory);

// A relative name made absolute against `directory` (both with '/').
std::string AbsoluteTablePath(const std::string& name, const std::string& directory);

// The table file itself, where a name (found as ResolvePath finds it) leads
// through symbolic links of the file and of its folders: a link and its
// target are one table, with one lock, one journal and one set of
// companions. Nothing when there is no such file.
std::optional<std::string> RealTablePath(const std::string& path);

// The path in whose folder a table's rules name the other tables (its
// masters, dependents and lookup tables): the name as given while its folder
// is the real file's (a link to the folder keeps the names the user knows),
// else the real file (a link to a table elsewhere).
std::string RulesTablePath(const std::string& asGiven);

// The table file a path names, as it exists (case-insensitively): the path
// itself when its file name has an extension; else the path with ".DB", then
// with ".DBF", then as written. "" when none is a file.
std::string FindTableFile(const std::string& path);

} // namespace engine
