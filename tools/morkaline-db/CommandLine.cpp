#include "tools/morkaline-db/Commands.h"
#include "tools/morkaline-db/CopyCommand.h"
#include "tools/morkaline-db/SqlCommand.h"

namespace morkalinedb {

namespace {

constexpr const char* Usage = "usage: morkaline-db info [--json] TABLE...\n"
                              "       morkaline-db dump TABLE\n"
                              "       morkaline-db sql [--dir DIR] \"SELECT ...\"\n"
                              "       morkaline-db status [--json]\n"
                              "       morkaline-db copy SRC DST\n";

} // namespace

int RunCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.empty()) {
        err << Usage;
        return ExitUsage;
    }
    const std::string& command = args[0];
    std::vector<std::string> rest(args.begin() + 1, args.end());
    if (command == "info")
        return RunInfoCommand(rest, out, err);
    if (command == "dump")
        return RunDumpCommand(rest, out, err);
    if (command == "sql")
        return RunSqlCommand(rest, out, err);
    if (command == "status")
        return RunStatusCommand(rest, out, err);
    if (command == "copy")
        return RunCopyCommand(rest, out, err);
    if (command == "--help" || command == "-h" || command == "help") {
        out << Usage;
        return ExitOk;
    }
    err << "morkaline-db: unknown command '" << command << "'\n" << Usage;
    return ExitUsage;
}

} // namespace morkalinedb
