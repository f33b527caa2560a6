#pragma once

// A second process for the tests of two writers: forked at once, it waits to
// be told, runs its part and answers, so that the two interleave exactly
// where the test says (usually from an engine write hook of the first).
#include <cstdio>
#include <exception>
#include <functional>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace twoproc {

class TPeer {
public:
    // `body` runs in the child; it talks to the parent with Await and Answer.
    explicit TPeer(const std::function<void(TPeer&)>& body) {
        int down[2], up[2];
        if (::pipe(down) != 0 || ::pipe(up) != 0)
            throw std::runtime_error("no pipe");
        FPid = ::fork();
        if (FPid < 0)
            throw std::runtime_error("no fork");
        if (FPid == 0) {
            ::close(down[1]);
            ::close(up[0]);
            FIn = down[0];
            FOut = up[1];
            const int failedBefore = FailedParts();
            int code = 0;
            try {
                body(*this);
            } catch (const std::exception& e) {
                std::fprintf(stderr, "peer: %s\n", e.what());
                code = 3;
            }
            // Neither the parent's test machinery nor its static objects are ours.
            ::_exit(FailedParts() > failedBefore ? 2 : code);
        }
        ::close(down[0]);
        ::close(up[1]);
        FOut = down[1];
        FIn = up[0];
    }
    ~TPeer() {
        if (FPid > 0 && !FJoined)
            Join();
        ::close(FIn);
        ::close(FOut);
    }
    TPeer(const TPeer&) = delete;
    TPeer& operator=(const TPeer&) = delete;

    // Either side: wake the other / wait for its word (false when it is gone).
    void Tell() const {
        const char c = 1;
        if (::write(FOut, &c, 1) != 1)
            throw std::runtime_error("the other process is gone");
    }
    bool Await() const {
        char c = 0;
        return ::read(FIn, &c, 1) == 1;
    }
    // The parent: tells the child and waits for its answer.
    void Run() const {
        Tell();
        if (!Await())
            throw std::runtime_error("the peer ended without answering");
    }
    // The parent: the child's exit code (0 when its part went well).
    int Join() {
        FJoined = true;
        ::close(FOut);
        FOut = -1;
        int status = 0;
        ::waitpid(FPid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

private:
    // Failures of the running test so far, the parent's before the fork included.
    static int FailedParts() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        if (!info)
            return 0;
        int failed = 0;
        for (int i = 0; i < info->result()->total_part_count(); ++i)
            failed += info->result()->GetTestPartResult(i).failed() ? 1 : 0;
        return failed;
    }

    pid_t FPid = -1;
    int FIn = -1, FOut = -1;
    bool FJoined = false;
};

} // namespace twoproc
