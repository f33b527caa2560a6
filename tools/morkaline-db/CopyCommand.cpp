#include "tools/morkaline-db/CopyCommand.h"

#include "engine/EngineError.h"
#include "engine/io/PathResolve.h"
#include "engine/paradox/PxWriterCopy.h"
#include "tools/morkaline-db/Commands.h"

#include <iostream>

namespace morkalinedb {

int RunCopyCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.size() != 2) {
        err << "usage: morkaline-db copy SRC DST\n";
        return ExitUsage;
    }
    if (engine::UpperAscii(engine::ExtensionOf(args[0])) != ".DB") {
        err << "morkaline-db copy: " << args[0] << ": only Paradox tables (.DB) are copied\n";
        return ExitUsage;
    }
    try {
        const auto result = engine::paradox::CopyPxTable(args[0], args[1]);
        out << result.Records << " records copied to " << args[1] << "\n";
        for (const auto& file : result.Written)
            out << "  " << file << "\n";
        for (const auto& note : result.Notes)
            err << "morkaline-db copy: " << note << "\n";
        return ExitOk;
    } catch (const engine::TEngineError& e) {
        err << "morkaline-db copy: " << e.what() << "\n";
        return ExitTableError;
    }
}

int RunCopyCommand(int argc, char** argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i)
        args.emplace_back(argv[i]);
    // Called with the program's own command line, the command's name comes first.
    if (args.size() == 3 && args[0] == "copy")
        args.erase(args.begin());
    return RunCopyCommand(args, std::cout, std::cerr);
}

} // namespace morkalinedb
