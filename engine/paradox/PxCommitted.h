#pragma once

#include "engine/io/CommittedRead.h"
#include "engine/io/File.h"
#include "engine/io/PathResolve.h"
#include "engine/paradox/PxTable.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace engine::paradox {

// The header's counts, block links and change counter as they are on disk;
// empty when the table cannot be read.
std::vector<std::byte> PxCommitStamp(const std::string& tablePath);
// The same through a file already open: no open per check, for a reader that
// asks after every read it makes through that file.
std::vector<std::byte> PxFileCommitStamp(const TFile& file);

// Reads a Paradox table as one commit left it (see ReadCommitted). Each try
// opens the table file once: its stamp is read through it, the table is
// made from it and handed to `read(std::unique_ptr<TPxTable>)`, which reads
// the rest and keeps the table at least until this returns; the stamp after
// is read through the table's file. `tablePath` is the table file as found
// (RealTablePath).
template <class TRead>
std::vector<std::byte> PxReadCommitted(const std::string& tablePath, TRead&& read) {
    TFile file;                      // the try's table file until the table takes it
    const TPxTable* table = nullptr; // the try's table, once `read` kept it
    return ReadCommitted(
        tablePath,
        [&] {
            table = nullptr;
            file = TFile();
            try {
                file = TFile(tablePath);
            } catch (const TEngineError&) {
                return std::vector<std::byte>{}; // the read reports why
            }
            return PxFileCommitStamp(file);
        },
        [&] {
            const TLookScope looks; // a try changes no file: its companions are looked up once
            std::unique_ptr<TPxTable> opened =
                file.IsOpen() ? TPxTable::Open(std::move(file)) : TPxTable::Open(tablePath);
            file = TFile();
            const TPxTable* kept = opened.get();
            read(std::move(opened));
            table = kept;
        },
        [&] { return table ? PxFileCommitStamp(table->File()) : PxCommitStamp(tablePath); });
}

} // namespace engine::paradox
