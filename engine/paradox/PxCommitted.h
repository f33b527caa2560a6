#pragma once

#include "engine/io/CommittedRead.h"

#include <cstddef>
#include <string>
#include <vector>

namespace engine {
class TFile;
}

namespace engine::paradox {

// The header's counts, block links and change counter as they are on disk;
// empty when the table cannot be read.
std::vector<std::byte> PxCommitStamp(const std::string& tablePath);
// The same through a file already open: no open per check, for a reader that
// asks after every read it makes through that file.
std::vector<std::byte> PxFileCommitStamp(const TFile& file);

// Reads a Paradox table as one commit left it (see ReadCommitted).
template <class TRead>
std::vector<std::byte> PxReadCommitted(const std::string& tablePath, TRead&& read) {
    return ReadCommitted(tablePath, PxCommitStamp, read);
}

} // namespace engine::paradox
