#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace morkalinedb {

// Exit codes of every command.
constexpr int ExitOk = 0;
constexpr int ExitTableError = 1; // a table could not be read
constexpr int ExitUsage = 2;

// `info [--json] TABLE...`: the structure of each table.
int RunInfoCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
// `dump TABLE`: the records as CSV.
int RunDumpCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// The whole command line after the program name.
int RunCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

} // namespace morkalinedb
