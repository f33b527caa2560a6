#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace morkalinedb {

// `copy SRC DST`: rewrites the Paradox table SRC and its companions as the
// new table DST through the engine's writer (a repair and conversion tool).
// `args` are the arguments after the command's name.
int RunCopyCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
// The same from a command line: argv[0] is the command's name ("copy") or
// the program's, followed by "copy".
int RunCopyCommand(int argc, char** argv);

} // namespace morkalinedb
