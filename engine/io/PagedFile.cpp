/*
 * Keeps a file's uncommitted changes in memory as a map from offset to bytes, next to the size the
 * file should have. Reads lay those pages over what is on disk; Apply writes them out and makes
 * the pending size the committed one, while Discard drops them. The pages never overlap, a rule
 * Write enforces and the lookup in Read depends on.
 */
#include "engine/io/PagedFile.h"

#include "engine/EngineError.h"

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace engine {

TPagedFile::TPagedFile(std::string path) : FPath(std::move(path)) {
    struct stat st {};
    // stat follows links and lstat does not, so a path that only lstat finds is a dangling link.
    // When neither finds it, the descriptor stays closed and both sizes stay 0 until Apply creates
    // the file.
    if (::stat(FPath.c_str(), &st) == 0) {
        OpenFd(false);
        FExists = true;
        FDiskSize = FSize = static_cast<std::uint64_t>(st.st_size);
    } else if (::lstat(FPath.c_str(), &st) == 0) {
        // Written through, the link would make a file wherever it points.
        throw TEngineError(DBIERR_OPENFAILED,
                           FPath + ": a symbolic link to a file that does not exist");
    }
}

void TPagedFile::OpenFd(bool create) {
    // O_EXCL makes creation fail if something has appeared at the path since the constructor
    // looked, rather than taking over that file.
    FFd = TFd::Open(FPath, O_RDWR | (create ? O_CREAT | O_EXCL : 0));
    if (!FFd.IsOpen())
        ThrowWriteFailure(FPath, "opening for writing");
}

void TPagedFile::ReadDisk(std::uint64_t offset, std::span<std::byte> out) const {
    if (ReadFullyAt(FFd.Get(), FPath, offset, out) != out.size())
        throw TEngineError(DBIERR_OPENFAILED, FPath + ": reading failed: the file shrank");
}

void TPagedFile::Read(std::uint64_t offset, std::span<std::byte> out) const {
    std::fill(out.begin(), out.end(), std::byte{0});
    const std::uint64_t end = offset + out.size();
    // The disk read is clipped to the committed size because ReadDisk treats a short read as an
    // error; the rest keeps the zeros filled in above.
    if (FExists && offset < FDiskSize)
        ReadDisk(offset, out.first(static_cast<std::size_t>(std::min(end, FDiskSize) - offset)));
    // Pages written since the commit win over the disk.
    auto it = FPages.upper_bound(offset);
    // The page before the first one past the offset may reach into the range: with pages at 0 and
    // 4096, a read at 5000 has to start from the one at 4096. One step back is enough, since pages
    // do not overlap.
    if (it != FPages.begin())
        --it;
    for (; it != FPages.end() && it->first < end; ++it) {
        const std::uint64_t pEnd = it->first + it->second.size();
        if (pEnd <= offset)
            continue;
        const std::uint64_t from = std::max(offset, it->first);
        const std::uint64_t to = std::min(end, pEnd);
        std::copy_n(it->second.begin() + static_cast<std::ptrdiff_t>(from - it->first),
                    static_cast<std::ptrdiff_t>(to - from),
                    out.begin() + static_cast<std::ptrdiff_t>(from - offset));
    }
    if (end > FSize && offset < end) { // cut off by a pending truncation
        const std::uint64_t from = std::max(offset, FSize);
        std::fill(out.begin() + static_cast<std::ptrdiff_t>(from - offset), out.end(),
                  std::byte{0});
    }
}

void TPagedFile::Write(std::uint64_t offset, std::span<const std::byte> bytes) {
    auto it = FPages.find(offset);
    if (it != FPages.end() && it->second.size() == bytes.size()) {
        std::copy(bytes.begin(), bytes.end(), it->second.begin());
    } else {
        // Includes a page at this very offset, so a non-empty write of another size there counts
        // as an overlap and throws.
        auto next = FPages.lower_bound(offset);
        const bool overlapsNext = next != FPages.end() && next->first < offset + bytes.size();
        bool overlapsPrev = false;
        if (next != FPages.begin()) {
            auto prev = std::prev(next);
            overlapsPrev = prev->first + prev->second.size() > offset;
        }
        if (overlapsNext || overlapsPrev)
            throw TEngineError(DBIERR_INVALIDPARAM, FPath + ": a write at " +
                                                        std::to_string(offset) +
                                                        " overlaps a pending one of another size");
        FPages.emplace(offset, std::vector<std::byte>(bytes.begin(), bytes.end()));
    }
    FSize = std::max<std::uint64_t>(FSize, offset + bytes.size());
}

void TPagedFile::Resize(std::uint64_t size) {
    // Pages starting at or past the new end go first, so the last one left starts below it and the
    // subtraction cannot wrap. Resizing to 5000 cuts a 4096-byte page at 4096 down to 904 bytes.
    for (auto it = FPages.lower_bound(size); it != FPages.end();)
        it = FPages.erase(it);
    if (!FPages.empty()) {
        auto last = std::prev(FPages.end());
        if (last->first + last->second.size() > size)
            last->second.resize(static_cast<std::size_t>(size - last->first));
    }
    FSize = size;
}

std::vector<std::byte> TPagedFile::ReadCommitted(std::uint64_t offset, std::size_t length) const {
    std::vector<std::byte> out(length);
    // Pending pages are ignored, and a range reaching past the end of the file on disk throws.
    ReadDisk(offset, out);
    return out;
}

void TPagedFile::Apply(bool sync) {
    if (!FExists) {
        OpenFd(true);
        FExists = true;
        FCreated = true;
        FDiskSize = 0;
    }
    // The map iterates in ascending offset, which gives the write order TJournal::Commit promises.
    for (const auto& [offset, bytes] : FPages)
        WriteFullyAt(FFd.Get(), FPath, offset, bytes);
    // Follows the writes, and covers both a shrink and growth that no page reaches.
    if (FSize != FDiskSize && ::ftruncate(FFd.Get(), static_cast<off_t>(FSize)) != 0)
        ThrowWriteFailure(FPath, "setting the size");
    if (sync && ::fsync(FFd.Get()) != 0)
        ThrowWriteFailure(FPath, "syncing");
    // Reached only when every step succeeded; after a throw the pages are still pending and the
    // old committed size stands.
    FDiskSize = FSize;
    FPages.clear();
}

void TPagedFile::Discard() {
    FPages.clear();
    FSize = FExists ? FDiskSize : 0;
}

} // namespace engine
