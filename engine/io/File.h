#pragma once

#include "engine/io/Fd.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace engine {

// A file opened for reading by offset. Every read is checked against the
// file's size: a table file is outside input and may lie about its lengths.
class TFile {
public:
    TFile() = default;
    explicit TFile(const std::string& path); // throws TEngineError
    bool IsOpen() const { return FFd.IsOpen(); }
    const std::string& Path() const { return FPath; }
    std::uint64_t Size() const { return FSize; }

    // Reads exactly dst.size() bytes at offset; throws TEngineError(DBIERR_CORRUPT)
    // naming the file when the range passes the end of the file.
    void ReadAt(std::uint64_t offset, std::span<std::byte> dst) const;
    std::vector<std::byte> ReadAt(std::uint64_t offset, std::size_t length) const;
    // Reads what there is, up to dst.size(); returns the count.
    std::size_t ReadSome(std::uint64_t offset, std::span<std::byte> dst) const;
    std::vector<std::byte> ReadAll() const;

    // Reads this thread has made from any file so far: a reader learns from
    // it whether a step went to the disk at all.
    static std::uint64_t ReadsMade() { return FReadsMade; }

private:
    TFd FFd;
    std::string FPath;
    std::uint64_t FSize = 0;
    static thread_local std::uint64_t FReadsMade;
};

} // namespace engine
