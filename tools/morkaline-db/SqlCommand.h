#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace morkalinedb {

// `sql [--dir DIR] "SELECT ..."`: the query's rows as CSV, as dump writes
// them; tables are named as Local SQL names them, relative to DIR (default:
// the current directory).
int RunSqlCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// `status [--json]`: the engine's five status records.
int RunStatusCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

} // namespace morkalinedb
