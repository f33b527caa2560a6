#pragma once

#include "documents/MapFile.h"

namespace mapfile {

// Where the reader takes its records from, one at a time, so that a large file that is no
// map is given up after its first bytes.
class TMapSource {
public:
    virtual ~TMapSource() = default;
    // Fills Dst, or as much of it as the source still holds.
    virtual std::size_t Read(std::span<std::byte> Dst) = 0;
    // Bytes left to read: bounds the room made for a count the file gives.
    virtual std::uint64_t Remaining() const = 0;
};

class TMapBytesSource : public TMapSource {
public:
    explicit TMapBytesSource(std::span<const std::byte> Bytes) : FBytes(Bytes) {}
    std::size_t Read(std::span<std::byte> Dst) override;
    std::uint64_t Remaining() const override { return FBytes.size(); }

private:
    std::span<const std::byte> FBytes;
};

// Throws EMapFileIO when the file cannot be opened or a read fails.
class TMapFileSource : public TMapSource {
public:
    explicit TMapFileSource(const std::string& FileName);
    ~TMapFileSource() override;
    TMapFileSource(const TMapFileSource&) = delete;
    TMapFileSource& operator=(const TMapFileSource&) = delete;

    std::size_t Read(std::span<std::byte> Dst) override;
    std::uint64_t Remaining() const override;

private:
    std::string FFileName;
    int FFd = -1;
    std::uint64_t FSize = 0;
    std::uint64_t FPosition = 0;
};

TMapReading ReadMapFrom(TMapSource& Source);

} // namespace mapfile
