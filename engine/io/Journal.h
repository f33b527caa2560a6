#pragma once

#include "engine/io/Fd.h"

#include <string>
#include <vector>

namespace engine {

class TPagedFile;

// The rollback journal of a table: before a change touches the table's files
// the journal beside it (TABLE.DB-journal) saves the bytes and sizes the
// change replaces and is synced; it is removed once the change is on disk.
// A journal found later means the change may be half done: replaying it puts
// the old bytes back. A journal cut short was never followed by a change and
// is simply removed.
//
// A writer that commits again and again keeps its journal: each commit writes
// it, applies the change and empties it, instead of making and removing a
// file each time (most of a small commit's cost). An empty journal holds no
// change: readers pass it by, and remove it when no writer is committing.
class TJournal {
public:
    static std::string PathFor(const std::string& tablePath);

    explicit TJournal(std::string tablePath);
    TJournal(const TJournal&) = delete;
    TJournal& operator=(const TJournal&) = delete;

    // Commits the pending pages of `files` (all in the table's folder) as one
    // change. The caller holds the table's write lock. Files are written in
    // the order given, each page by page in offset order: a table file given
    // first has its header written before anything else (ReadCommitted
    // relies on it).
    void Commit(const std::vector<TPagedFile*>& files, bool sync);
    // Removes the emptied journal when the writer is done; the caller holds
    // the table's write lock.
    void Close();
    // Whether the journal kept is there and empty: no change is left to
    // replay, whoever else writes the table (they write the same file).
    bool HeldEmpty() const;

    // One change with a journal of its own, removed after it.
    static void Commit(const std::string& tablePath, const std::vector<TPagedFile*>& files,
                       bool sync);

private:
    std::string FTablePath;
    std::string FPath;
    TFd FFd; // the journal file while the writer keeps it
};

// The journal beside a table, by one look at the disk: none, a writer's
// emptied one (no change in it), or one with a change in it (a commit is
// being made, or one was cut off).
enum class TJournalState { None, Empty, Change };
TJournalState JournalStateOf(const std::string& tablePath);
// Whether a journal with a change in it lies beside the table.
bool JournalLeft(const std::string& tablePath);

// Restores the table `tablePath` from its journal when one is left; takes
// the table's write lock for it. Returns whether anything was restored.
// Throws TEngineError when the journal cannot be read or applied (e.g.
// read-only files); the journal then stays for a later try. An empty journal
// is removed when the lock is free at once, and passed by when it is not.
bool ReplayJournal(const std::string& tablePath);
// The same for a caller that holds the lock already; an empty journal is
// removed (a writer that keeps it makes it again). A file the change was
// to make is removed when it is in `created` (the files a failed commit of
// this process made), or without that list when it is a plain file.
bool ReplayJournalLocked(const std::string& tablePath,
                         const std::vector<std::string>* created = nullptr);

} // namespace engine
