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
// empties the journal last. So a read whose stamp, read first, was followed
// by no journal with a change in it, and that ends with the stamp it began
// with, saw no page of a later commit.
//
// `begin()` opens the table afresh for a try and returns its stamp (empty
// when it cannot be read); `read()` reads the table, through what `begin`
// opened where it can, and may throw TEngineError; `stamp()` reads the stamp
// again, through the file the read holds, so a try opens the table once. A
// read that a commit overlapped is made again; after a few tries it is made
// under the table's write lock. Returns the stamp the read belongs to.
// Throws what `read` throws when no commit explains it.
template <class TBegin, class TRead, class TStamp>
std::vector<std::byte> ReadCommitted(const std::string& tablePath, TBegin&& begin, TRead&& read,
                                     TStamp&& stamp) {
    constexpr int Tries = 4;
    for (int attempt = 0; attempt < Tries; ++attempt) {
        const std::vector<std::byte> before = begin();
        if (const TJournalState journal = JournalStateOf(tablePath);
            journal != TJournalState::None) {
            // Waits for a commit being made, undoes one cut off, removes an
            // emptied journal no writer keeps.
            ReplayJournal(tablePath);
            if (journal == TJournalState::Change)
                continue; // the stamp may be a commit's half-way
        }
        try {
            read();
        } catch (const TEngineError&) {
            if (stamp() == before && !JournalLeft(tablePath))
                throw; // the table as it is, not a commit half seen
            continue;
        }
        if (stamp() == before)
            return before;
    }
    TFileLock lock(tablePath);
    ReplayJournalLocked(tablePath);
    begin();
    read();
    return stamp();
}

} // namespace engine
