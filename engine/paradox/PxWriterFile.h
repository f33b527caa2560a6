#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

namespace engine::paradox {

// A file the writer changes: reads see the changes made since the last
// commit, which stay in memory until the journal has saved what they replace.
// Pages are written and read back at the same offsets and sizes (a header,
// a block); a write that partly overlaps an earlier one is a program error.
class TPxPagedFile {
public:
    static constexpr std::uint64_t Absent = ~std::uint64_t{0};

    // Opens `path` for writing; a file that does not exist is created at the
    // first commit. Throws TEngineError(DBIERR_OPENFAILED / DBIERR_READONLY).
    explicit TPxPagedFile(std::string path);
    ~TPxPagedFile();
    TPxPagedFile(const TPxPagedFile&) = delete;
    TPxPagedFile& operator=(const TPxPagedFile&) = delete;

    const std::string& Path() const { return FPath; }
    std::uint64_t Size() const { return FSize; }
    // Size at the last commit; Absent when the file does not exist yet.
    std::uint64_t CommittedSize() const { return FExists ? FDiskSize : Absent; }
    bool Changed() const { return !FPages.empty() || FSize != FDiskSize || !FExists; }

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

    std::string FPath;
    int FFd = -1;
    bool FExists = false;
    std::uint64_t FDiskSize = 0;
    std::uint64_t FSize = 0;
    std::map<std::uint64_t, std::vector<std::byte>> FPages;
};

// Writes a whole new file under a temporary name, syncs it and renames it
// into place, so that it appears complete or not at all.
void WriteWholeFile(const std::string& path, std::span<const std::byte> bytes);
// The companion of a table with the extension (".PX", ".MB"): the file that
// exists, matched case-insensitively, else the name a new one gets, whose
// extension follows the case of the table's.
std::string CompanionPathFor(const std::string& tablePath, const char* upperExt,
                             const char* lowerExt);
// The other files of the table's folder with its base name (any case).
std::vector<std::string> CompanionFilesOf(const std::string& tablePath);
// A secondary index file by its extension: .Xnn, .Ynn, .XGn, .YGn.
bool IsSecondaryIndexFile(const std::string& path);
// Makes a rename or unlink in the folder of `path` durable.
void SyncFolderOf(const std::string& path);

} // namespace engine::paradox
