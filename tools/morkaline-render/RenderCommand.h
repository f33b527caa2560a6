#pragma once

#include <ostream>
#include <string>
#include <vector>

// morkaline-render MAP.map -o OUT.{svg,png,pdf,wmf,emf,bmp} [--zoom 1|2|4] [--selected]: a saved
// map drawn as the program's Export draws it, without a display.
namespace morkalinerender {

constexpr int ExitOk = 0;
constexpr int ExitFailure = 1; // the map, a table of it or the output could not be read or written
constexpr int ExitUsage = 2;

// Runs the command line (without the program's name); what it prints goes to Out and Err.
int RunRenderCommand(const std::vector<std::string>& Args, std::ostream& Out, std::ostream& Err);

} // namespace morkalinerender
