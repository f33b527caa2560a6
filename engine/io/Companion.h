#pragma once

#include <string>
#include <vector>

namespace engine {

// The companion of a table with the extension `upperExt` (".PX", ".DBT"): the
// file that exists, matched case-insensitively, else the name a new one gets,
// in lower case when the table's extension is written in lower case.
std::string CompanionPathFor(const std::string& tablePath, const std::string& upperExt);
// The table's companions: the other files of its folder with its base name in
// any case, but never those of a twin (see FindCompanion).
std::vector<std::string> CompanionFilesOf(const std::string& tablePath);
// A table beside a twin (a table whose name differs only in case) and with
// no companion of its own cannot tell which of the twin's files were meant
// for it: it is only read. The notice that says so; empty when the table
// may be written.
std::string TwinNotice(const std::string& tablePath);

} // namespace engine
