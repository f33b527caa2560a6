#include "tools/morkaline-db/CopyCommand.h"

#include "engine/EngineError.h"
#include "engine/dbase/DbfCopy.h"
#include "engine/io/PathResolve.h"
#include "engine/paradox/PxIndex.h"
#include "engine/paradox/PxSecondaryWriter.h"
#include "engine/paradox/PxTable.h"
#include "engine/paradox/PxWriterCopy.h"
#include "tools/morkaline-db/Commands.h"

#include <algorithm>
#include <filesystem>
#include <iostream>

namespace morkalinedb {

namespace {

using namespace engine;
using namespace engine::paradox;

bool SameIndex(const TPxIndexInfo& a, const TPxIndexInfo& b) {
    return a.Kind == b.Kind && a.Fields == b.Fields &&
           (a.Kind != TPxIndexKind::Composite || UpperAscii(a.Name) == UpperAscii(b.Name));
}

// The secondary indexes of `source` that the copy could not take byte for
// byte, built anew on `target` from its records. Returns false when one could
// not be built (said in `err`).
bool RebuildIndexes(const std::string& source, const std::string& target, TPxCopyResult& result,
                    std::ostream& err) {
    const TPxIndexSet wanted = LoadIndexes(*TPxTable::Open(source));
    const TPxIndexSet present = LoadIndexes(*TPxTable::Open(target));
    bool ok = true;
    for (const TPxIndexInfo& index : wanted.Indexes()) {
        // One that does not fit its table is copied as it is or left out, never
        // rebuilt: its fields are unknown. The copy's notes say which.
        if (index.Primary() || !index.Usable())
            continue;
        const auto& have = present.Indexes();
        if (std::any_of(have.begin(), have.end(),
                        [&](const TPxIndexInfo& p) { return SameIndex(index, p); }))
            continue;
        // The copy said why it left the files out; they are rebuilt instead.
        const std::string file = FileNameOf(index.IndexFile);
        std::erase_if(result.Notes, [&](const std::string& note) {
            for (const std::string& f : {index.IndexFile, index.TreeFile})
                if (!f.empty() && note.starts_with(FileNameOf(f) + ":"))
                    return true;
            return false;
        });
        try {
            result.Written.push_back(CreateSecondaryIndex(target, index) + " (index rebuilt)");
        } catch (const TEngineError& e) {
            err << "morkaline-db copy: " << (file.empty() ? index.Name : file)
                << ": the index could not be rebuilt: " << e.what() << "\n";
            ok = false;
        }
    }
    return ok;
}

void Report(std::uint64_t records, const std::string& target,
            const std::vector<std::string>& written, std::ostream& out) {
    out << records << " records copied to " << target << "\n";
    for (const auto& file : written)
        out << "  " << file << "\n";
}

} // namespace

int RunCopyCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.size() != 2) {
        err << "usage: morkaline-db copy SRC DST\n";
        return ExitUsage;
    }
    const std::string kind = UpperAscii(ExtensionOf(args[0]));
    if (kind != ".DB" && kind != ".DBF") {
        err << "morkaline-db copy: " << args[0]
            << ": only Paradox (.DB) and dBASE (.DBF) tables are copied\n";
        return ExitUsage;
    }
    if (UpperAscii(ExtensionOf(args[1])) != kind) {
        err << "morkaline-db copy: " << args[1] << ": the copy must be a " << kind
            << " table like its source\n";
        return ExitUsage;
    }
    // The writer makes its files under temporary names first; a missing folder
    // would be reported by one of those.
    const std::string folder = FolderOf(args[1]).empty() ? "." : FolderOf(args[1]);
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec)) {
        err << "morkaline-db copy: " << folder
            << (std::filesystem::exists(folder, ec) ? ": not a folder\n" : ": no such folder\n");
        return ExitTableError;
    }
    try {
        if (kind == ".DBF") {
            const auto result = dbase::CopyDbfTable(args[0], args[1]);
            Report(result.Records, args[1], result.Written, out);
            for (const auto& note : result.Notes)
                err << "morkaline-db copy: " << note << "\n";
            return ExitOk;
        }
        auto result = CopyPxTable(args[0], args[1]);
        const bool indexed = RebuildIndexes(args[0], args[1], result, err);
        Report(result.Records, args[1], result.Written, out);
        for (const auto& note : result.Notes)
            err << "morkaline-db copy: " << note << "\n";
        return indexed ? ExitOk : ExitTableError;
    } catch (const TEngineError& e) {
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
