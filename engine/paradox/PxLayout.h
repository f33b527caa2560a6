#pragma once

#include <cstddef>
#include <cstdint>

// The layout of the files a Paradox table is made of (.DB, .PX, .Xnn/.Ynn,
// .MB), which its readers and writers must agree on. The .VAL has its own
// (PxValLayout.h).
namespace engine::paradox {

// Byte 0x04 of every file that shares the table layout.
enum class TPxFileType : std::uint8_t {
    KeyedTable = 0,
    PrimaryIndex = 1, // .PX
    UnkeyedTable = 2,
    SecondaryX = 3,   // non-maintained .Xnn
    SecondaryY = 4,   // .Ynn
    MaintainedX = 5,  // maintained .Xnn
    SecondaryXG = 6,  // non-maintained .XGn
    SecondaryYG = 7,  // .YGn
    MaintainedXG = 8, // maintained .XGn
};

// Field type codes of the header's field list.
namespace fldtype {
constexpr std::uint8_t Alpha = 0x01, Date = 0x02, Short = 0x03, Long = 0x04, Money = 0x05,
                       Number = 0x06, Logical = 0x09, Memo = 0x0C, Binary = 0x0D, FmtMemo = 0x0E,
                       Ole = 0x0F, Graphic = 0x10, Time = 0x14, Timestamp = 0x15, AutoInc = 0x16,
                       Bcd = 0x17, Bytes = 0x18;
} // namespace fldtype

// Offsets in the header shared by .DB, .PX, .X* and .Y* files.
namespace hdr {
constexpr std::size_t RecordSize = 0x00, HeaderSize = 0x02, FileType = 0x04, BlockCode = 0x05,
                      NumRecords = 0x06, UsedBlocks = 0x0A, FileBlocks = 0x0C, FirstBlock = 0x0E,
                      LastBlock = 0x10, ChangeCounter = 0x12, ModifiedFlags1 = 0x14,
                      IndexField = 0x15, IndexRoot = 0x1E, IndexLevels = 0x20, NumFields = 0x21,
                      NumKeyFields = 0x23, Encryption1 = 0x25, SortOrder = 0x29,
                      ModifiedFlags2 = 0x2A, IndexStamp = 0x2C, ChangeCount1 = 0x2D,
                      ChangeCount2 = 0x2E, WriteProtected = 0x38, Version = 0x39, MaxBlocks = 0x3A,
                      AuxPasswords = 0x3D, Rights = 0x3E, AutoInc = 0x49, FirstFree = 0x4D,
                      RealHeaderSize = 0x51, Flags55 = 0x55, Flags56 = 0x56;
// The counts, block links and change counter every commit rewrites: what a
// reader compares to learn that the table changed under it.
constexpr std::size_t CommitStampEnd = 0x30;
// Where the fixed part ends: the field list of .PX and .Y* files, and of
// tables and .X* files before the extension.
constexpr std::size_t FixedPart = 0x58;
// The extension of tables and .X* files from version 5 on. FieldNumbers holds
// where the field numbers are, counted from FixedPart.
constexpr std::size_t VersionWord = 0x58, VersionWord2 = 0x5A, Encryption2 = 0x5C,
                      RestructureStamp = 0x60, HiFieldId = 0x64, FieldNumbers = 0x66,
                      CodePage = 0x6A, Word6C = 0x6C;
constexpr std::size_t ExtendedPart = 0x78;
} // namespace hdr

// The versions (byte 0x39) the tables have, and where the layout changes.
constexpr std::uint8_t FirstVersion = 0x03;
constexpr std::uint8_t FirstExtendedVersion = 0x05; // the extension, secondary indexes
constexpr std::uint8_t Level7Version = 0x0C;        // long table names, unique or descending
                                                    // secondary indexes

// The table name buffer after the field list.
constexpr std::size_t TableNameBuffer(std::uint8_t version) {
    return version >= Level7Version ? 261 : 79;
}
// Blocks are BlockCode KB long.
constexpr std::uint8_t MaxBlockCode = 32;
// Headers take whole 2 KB units.
constexpr std::size_t HeaderUnit = 0x800;
// Encryption1 of a table from version 5 on that keeps its key in Encryption2.
constexpr std::uint32_t KeyInExtension = 0xFF00FF00;
// Flags55 of a table: referential integrity is strict.
constexpr std::uint8_t StrictRefIntFlag = 0x02;
// Flags55 of an .X* file, and the bit of its field numbers that marks a
// descending field.
constexpr std::uint8_t IndexCaseInsensitive = 0x01, IndexDescending = 0x10, IndexUnique = 0x20;
constexpr std::uint16_t DescendingFieldBit = 0x8000;
constexpr std::size_t MaxKeyFields = 16;

// Every block of a .DB, .PX, .X* or .Y* starts with next, previous and the
// offset of its last record.
constexpr std::size_t BlockHeader = 6;
// An index tree entry ends with child block, record count and a reserved word.
constexpr std::size_t TreeEntryTail = 6;
// Counts in tree entries are sign-flipped shorts.
constexpr std::uint32_t MaxTreeCount = 32767;

// The blob file (.MB): blocks of 4 KB units; a block of small blobs begins
// with a table of slots, a single blob with its own header.
namespace mb {
constexpr std::uint32_t BlockUnit = 4096;
constexpr std::size_t SingleHeader = 9; // type, size, length, modification number
constexpr std::size_t SlotTable = 0x0C; // then SlotCount slots of SlotSize bytes
constexpr int SlotCount = 64;
constexpr std::size_t SlotSize = 5;
constexpr std::uint8_t SingleBlock = 2, SharedBlock = 3, FreeBlock = 4;
} // namespace mb

} // namespace engine::paradox
