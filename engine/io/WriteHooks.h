#pragma once

#include <atomic>
#include <functional>
#include <string>

namespace engine {

// Points of a change where a test that drives two processes holds one of
// them, so that the other's change lands exactly there. Nothing is set in
// normal runs; each point then costs one test of an empty function.
enum class TWritePoint {
    BeforeLock,  // a table's write lock is about to be taken
    MidApply,    // a commit has written its first file (the table's), not the others
    AfterCommit, // a change is on disk and its lock released
    ViewRead,    // a cursor has read the table, not yet checked it was one commit's
};

using TWriteHook = std::function<void(TWritePoint point, const std::string& tablePath)>;

// Replaces the hook of this process; an empty one removes it.
void SetWriteHook(TWriteHook hook);
void RunSetWriteHook(TWritePoint point, const std::string& tablePath);

namespace detail {
// Whether a hook is set: asked inline, since every read of a cursor passes a point.
extern std::atomic<bool> gWriteHookSet;
} // namespace detail

inline void RunWriteHook(TWritePoint point, const std::string& tablePath) {
    if (detail::gWriteHookSet.load(std::memory_order_relaxed))
        RunSetWriteHook(point, tablePath);
}

} // namespace engine
