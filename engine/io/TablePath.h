#pragma once

#include <string>

namespace engine {

// The one spelling of a table file's path that two names of the same file
// share: made absolute against `directory`, resolved case-insensitively where
// the name as written does not exist, and normalised (".", "..", symbolic
// links of existing parts). Names that resolve to nothing are only normalised.
std::string CanonicalTablePath(const std::string& name, const std::string& directory);

// A relative name made absolute against `directory` (both with '/').
std::string AbsoluteTablePath(const std::string& name, const std::string& directory);

// The table file a path names, as it exists (case-insensitively): the path
// itself when its file name has an extension; else the path with ".DB", then
// with ".DBF", then as written. "" when none is a file.
std::string FindTableFile(const std::string& path);

} // namespace engine
