#pragma once

// The kill loop of the crash tests: a writer in a child process of its own is
// killed at a random point, and the parent learns from a pipe which changes
// the child had committed and which one it had begun.
#include <chrono>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace crashtest {

// Runs child, which never returns, in a process of its own and kills it after
// the delay; a child that ended by itself failed.
inline void ForkAndKill(std::chrono::microseconds delay, const std::function<void()>& child) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        child();
        ::_exit(4);
    }
    std::this_thread::sleep_for(delay);
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child stopped by itself: " << status;
}

// The same with a pipe: child writes whole TMessage records to the descriptor
// it is given, and told receives every one it wrote before the kill.
template <class TMessage>
void ForkAndKill(std::chrono::microseconds delay, const std::function<void(int fd)>& child,
                 std::vector<TMessage>& told) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ForkAndKill(delay, [&] {
        ::close(fds[0]);
        child(fds[1]);
    });
    ::close(fds[1]);
    TMessage m;
    while (::read(fds[0], &m, sizeof m) == sizeof m)
        told.push_back(m);
    ::close(fds[0]);
}

// Applies the changes the child reported committed (Done) to the model and
// gives back the one it had begun without committing, if any.
template <class TMessage, class TModel, class TApply>
std::optional<TMessage> ApplyCommitted(TModel& model, const std::vector<TMessage>& told,
                                       TApply apply) {
    std::optional<TMessage> pending;
    for (const TMessage& m : told) {
        if (m.Done) {
            apply(model, m);
            pending.reset();
        } else {
            pending = m;
        }
    }
    return pending;
}

} // namespace crashtest
