#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace engine::paradox {

struct TPxHeader;

// One field of a new table: its type letter ('A', 'N', '#', 'M', ...) and the
// size the table's structure gives it (alpha/bytes length, BCD decimals,
// blob leader + 10; 0 for the types whose size is fixed).
struct TPxFieldShape {
    std::string Name;
    char Letter = 'A';
    std::uint8_t Size = 0;
};

// What a new table is made of. The first KeyFields fields form the primary key.
struct TPxTableShape {
    int Level = 0;                  // 40, 50 or 70; 0 = the lowest that holds the fields
    std::uint8_t BlockSizeCode = 0; // KiB per block; 0 = the smallest usual one the records fit
    std::vector<TPxFieldShape> Fields;
    std::uint16_t KeyFields = 0;
    // The language driver: "ascii" sorts by plain byte order, which is how
    // this engine keeps keys, so it is the default.
    std::string LanguageDriver = "ascii";
    std::uint8_t SortOrder = 0x00;
    int CodePage = 437;
    // A table's field names differ; those of an index record (.X*) repeat a
    // key field that is also an index field.
    bool UniqueNames = true;
};

// Block size codes a level allows.
std::vector<std::uint8_t> AllowedBlockSizeCodes(int level);
// The header version byte of a level (40 -> 0x09, 50 -> 0x0B, 70 -> 0x0C).
std::uint8_t VersionOfLevel(int level);

// The bytes of the header of an empty .DB made from the definition (checked:
// field types and sizes for the level, key fields, names, block size).
// Throws TEngineError(DBIERR_INVALIDPARAM) saying what is wrong.
std::vector<std::byte> BuildTableHeader(const TPxTableShape& shape, const std::string& tableName);

// Creates the table `path` (.DB) with its .PX when keyed and its .MB when it
// has blob fields. Refuses (DBIERR_INVALIDPARAM) to replace a table that
// exists. The files appear whole or not at all: each is written under a
// temporary name and renamed, the .DB last.
void CreatePxTable(const std::string& path, const TPxTableShape& shape);

// The same from another table's header: same fields, level, block size,
// code page and key; counts and chain reset. For copying a table; the .PX
// header is copied from `pxTemplate` when given.
void CreatePxTableLike(const std::string& path, const TPxHeader& source,
                       const std::vector<std::byte>* pxTemplate = nullptr);

} // namespace engine::paradox
