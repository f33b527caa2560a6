#pragma once

#include "engine/EngineError.h"
#include "engine/io/FileLock.h"
#include "engine/io/Journal.h"

#include <string>
#include <vector>

namespace engine {

// Reads a table as one commit left it, never half-way through another
// process's commit, without holding up its writers. A commit makes its
// journal first, then writes the table's header (its stamp: counts and
// change counter, which every commit changes) before any other page, and
// removes the journal last. So a read that began with no journal there and
// ends with the stamp it began with saw no page of a later commit.
//
// `stamp(tablePath)` reads the stamp; `read()` reads the table and may throw
// TEngineError. A read that a commit overlapped is made again; after a few
// tries it is made under the table's write lock. Returns the stamp the read
// belongs to. Throws what `read` throws when no commit explains it.
template <class TStamp, class TRead>
std::vector<std::byte> ReadCommitted(const std::string& tablePath, TStamp&& stamp, TRead&& read) {
    constexpr int Tries = 4;
    for (int attempt = 0; attempt < Tries; ++attempt) {
        ReplayJournal(tablePath); // waits for a commit being made, undoes one cut off
        const std::vector<std::byte> before = stamp(tablePath);
        if (JournalLeft(tablePath))
            continue; // the next commit has begun
        try {
            read();
        } catch (const TEngineError&) {
            if (stamp(tablePath) == before && !JournalLeft(tablePath))
                throw; // the table as it is, not a commit half seen
            continue;
        }
        if (stamp(tablePath) == before)
            return before;
    }
    TFileLock lock(tablePath);
    ReplayJournalLocked(tablePath);
    read();
    return stamp(tablePath);
}

} // namespace engine
