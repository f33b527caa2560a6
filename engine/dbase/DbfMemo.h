#pragma once

#include "engine/dbase/DbfHeader.h"
#include "engine/io/File.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace engine::dbase {

// Where one memo's bytes lie in the .DBT.
struct TDbtExtent {
    std::uint64_t Offset = 0;
    std::uint32_t Length = 0;
};

// A memo file (.DBT) in the dBASE III layout (fixed 512-byte blocks, each memo
// ended by 0x1A 0x1A, or by one 0x1A where the file's writer ends them so)
// or the IV layout (block size in the header, each memo led by
// a signature and its length).
class TDbtFile {
public:
    // Throws TEngineError naming the file when it cannot be read or its
    // header is impossible.
    TDbtFile(TFile file, TDbtLayout layout);

    const std::string& Path() const { return FFile.Path(); }
    std::uint32_t BlockSize() const { return FBlockSize; }
    TDbtLayout Layout() const { return FLayout; }
    std::uint32_t NextFreeBlock() const { return FNextFree; }

    // The memo that starts at `block` (as a record stores it, 1..). Throws
    // TEngineError(DBIERR_CORRUPT) when the block or its length passes the
    // end of the file.
    TDbtExtent Locate(std::uint32_t block) const;
    std::vector<std::byte> Read(std::uint32_t block) const;

private:
    TDbtExtent LocateTerminated(std::uint64_t start) const;
    bool EndsWithLoneMark() const;

    TFile FFile;
    TDbtLayout FLayout;
    std::uint32_t FBlockSize = 512;
    std::uint32_t FNextFree = 0;
    bool FLoneMark = false; // memos end at their first 0x1A
};

} // namespace engine::dbase
