#pragma once

#include "engine/io/Fd.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

namespace engine {

// A file a writer changes: reads see the changes made since the last commit,
// which stay in memory until the journal has saved what they replace. Pages
// are written and read back at the same offsets and sizes (a header, a
// block); a write that partly overlaps an earlier one is a program error.
class TPagedFile {
public:
    static constexpr std::uint64_t Absent = ~std::uint64_t{0};

    // Opens `path` for writing; a file that does not exist is created at the
    // first commit. Throws TEngineError(DBIERR_OPENFAILED / DBIERR_READONLY).
    explicit TPagedFile(std::string path);
    TPagedFile(const TPagedFile&) = delete;
    TPagedFile& operator=(const TPagedFile&) = delete;

    const std::string& Path() const { return FPath; }
    std::uint64_t Size() const { return FSize; }
    // Size at the last commit; Absent when the file does not exist yet.
    std::uint64_t CommittedSize() const { return FExists ? FDiskSize : Absent; }
    bool Changed() const { return !FPages.empty() || FSize != FDiskSize || !FExists; }
    // Whether a commit made the file (it did not exist before).
    bool Created() const { return FCreated; }

    // Reads bytes, zeros past the end.
    void Read(std::uint64_t offset, std::span<std::byte> out) const;
    void Write(std::uint64_t offset, std::span<const std::byte> bytes);
    void Resize(std::uint64_t size);

    const std::map<std::uint64_t, std::vector<std::byte>>& Pages() const { return FPages; }
    // Reads committed bytes straight from the disk (for the journal).
    std::vector<std::byte> ReadCommitted(std::uint64_t offset, std::size_t length) const;
    // Writes the pages and the size to the disk; `sync` waits for the device.
    void Apply(bool sync);
    // Forgets what has not been committed.
    void Discard();

private:
    void OpenFd(bool create);
    void ReadDisk(std::uint64_t offset, std::span<std::byte> out) const;

    std::string FPath;
    TFd FFd;
    bool FExists = false;
    bool FCreated = false;
    std::uint64_t FDiskSize = 0;
    std::uint64_t FSize = 0;
    std::map<std::uint64_t, std::vector<std::byte>> FPages;
};

} // namespace engine
