#include "engine/io/AtomicWrite.h"

#include "engine/io/Fd.h"
#include "engine/io/PathResolve.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace engine {

void SyncFolderOf(const std::string& path) {
    std::string folder = FolderOf(path);
    if (folder.empty())
        folder = ".";
    const TFd fd = TFd::Open(folder, O_RDONLY | O_DIRECTORY);
    if (fd.IsOpen()) // some file systems give no handle on a folder; the data is synced anyway
        ::fsync(fd.Get());
}

namespace {

// A link stays a link: the file it points at is the one replaced.
std::string Target(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
        return path;
    char resolved[PATH_MAX];
    return ::realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

} // namespace

void WriteWholeFile(const std::string& written, std::span<const std::byte> bytes) {
    const std::string path = Target(written);
    // A name no other file has: one a dead process left under this process's
    // id must not stop the write.
    std::string temp;
    TFd fd;
    for (unsigned attempt = 0; !fd.IsOpen(); ++attempt) {
        temp = path + ".tmp-" + std::to_string(::getpid()) +
               (attempt ? "-" + std::to_string(attempt) : std::string());
        fd = TFd::Open(temp, O_WRONLY | O_CREAT | O_EXCL);
        if (!fd.IsOpen() && (errno != EEXIST || attempt == 1000))
            ThrowWriteFailure(temp, "creating");
    }
    try {
        // The file replaced keeps who may read and write it.
        struct stat old {};
        if (::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode) &&
            ::fchmod(fd.Get(), old.st_mode & 07777) != 0)
            ThrowWriteFailure(temp, "keeping the mode");
        WriteFullyAt(fd.Get(), temp, 0, bytes);
        if (::fsync(fd.Get()) != 0)
            ThrowWriteFailure(temp, "syncing");
    } catch (...) {
        ::unlink(temp.c_str());
        throw;
    }
    fd.Close();
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        const int e = errno;
        ::unlink(temp.c_str());
        errno = e;
        ThrowWriteFailure(path, "renaming into place");
    }
    SyncFolderOf(path);
}

} // namespace engine
