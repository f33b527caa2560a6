#pragma once

#include <mutex>
#include <optional>
#include <string>

namespace engine::paradox {

// The write lock of a table among processes of this program: an exclusive
// flock on the .DB, held while a change is made. flock rather than fcntl,
// whose locks vanish when any descriptor of the file in the process closes.
class TPxLock {
public:
    // Waits up to `timeoutMs` for the lock; throws TEngineError(DBIERR_LOCKED).
    explicit TPxLock(const std::string& tablePath, int timeoutMs = 10000);
    // Opens the table for locking later (a writer locks for each change).
    TPxLock(const std::string& tablePath, std::defer_lock_t);
    ~TPxLock();
    TPxLock(const TPxLock&) = delete;
    TPxLock& operator=(const TPxLock&) = delete;

    void Lock(int timeoutMs = 10000);
    void Unlock();
    bool Held() const { return FHeld; }

private:
    std::string FPath;
    int FFd = -1;
    bool FHeld = false;
};

// The lock file of other database software that says the table or its
// folder is in use (PDOXUSRS.LCK, PARADOX.LCK, TABLE.LCK); nothing when
// there is none. Such a table must only be read.
std::optional<std::string> ForeignLockFile(const std::string& tablePath);

} // namespace engine::paradox
