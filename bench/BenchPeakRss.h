#pragma once

// Work measured in a fresh process of its own: the benchmark program runs
// itself again with a flag that makes it do only that work. The peak resident
// memory of two pieces of work then does not mix, and work a user starts as a
// command of its own pays the start of a process, as it does for the user.

#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace benchratios {

// Runs this program again as `program flag argument`; false when that run
// fails. `usage` gets what the run used.
inline bool RunSelf(const char* flag, const std::string& argument, rusage& usage) {
    char self[4096] = {};
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0)
        return false;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::execl(self, self, flag, argument.c_str(), nullptr);
        ::_exit(127);
    }
    int status = 0;
    usage = rusage{};
    return pid > 0 && ::wait4(pid, &status, 0, &usage) == pid && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

// Peak RSS in KiB of this program run again as `program flag argument`;
// -1 when that run fails.
inline long PeakRssOfChild(const char* flag, const std::string& argument) {
    rusage usage{};
    return RunSelf(flag, argument, usage) ? usage.ru_maxrss : -1;
}

} // namespace benchratios
