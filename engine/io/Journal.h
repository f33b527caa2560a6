#pragma once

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
class TJournal {
public:
    static std::string PathFor(const std::string& tablePath);

    // Commits the pending pages of `files` (all in the table's folder) as one
    // change. The caller holds the table's write lock. Files are written in
    // the order given, each page by page in offset order: a table file given
    // first has its header written before anything else (ReadCommitted
    // relies on it).
    static void Commit(const std::string& tablePath, const std::vector<TPagedFile*>& files,
                       bool sync);
};

// Whether a journal lies beside the table: a commit is being made, or one was
// cut off.
bool JournalLeft(const std::string& tablePath);

// Restores the table `tablePath` from its journal when one is left; takes
// the table's write lock for it. Returns whether anything was restored.
// Throws TEngineError when the journal cannot be read or applied (e.g.
// read-only files); the journal then stays for a later try.
bool ReplayJournal(const std::string& tablePath);
// The same for a caller that holds the lock already. A file the change was
// to make is removed when it is in `created` (the files a failed commit of
// this process made), or without that list when it is a plain file.
bool ReplayJournalLocked(const std::string& tablePath,
                         const std::vector<std::string>* created = nullptr);

} // namespace engine
