#pragma once

#include "engine/paradox/PxLayout.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class TFile;
class TCodePage;
} // namespace engine

namespace engine::paradox {

// The letter of a type code ('A', 'D', ... '+', '#', 'Y'); 0 for an unknown code.
char TypeLetter(std::uint8_t typeCode);
// Bytes a field of the type takes in a record, from the header's size byte.
std::uint16_t RecordBytes(std::uint8_t typeCode, std::uint8_t sizeByte);
bool IsBlobType(std::uint8_t typeCode);

struct TPxFieldInfo {
    std::string Name; // UTF-8; empty in .PX/.Y headers, which hold no names
    std::uint8_t TypeCode = 0;
    char Letter = 0;
    std::uint8_t SizeByte = 0; // as stored: bytes, or BCD decimals
    std::uint16_t Size = 0;    // bytes in the record (BCD: 17)
    std::uint16_t Offset = 0;  // in the record
    std::uint16_t Number = 0;  // position from 1
    std::uint16_t StoredNumber =
        0; // the header's field-number entry (level 4+ .DB/.X*), else Number
    int Decimals() const { return TypeCode == fldtype::Bcd ? SizeByte : 0; }
};

// Everything the header of a .DB, .PX, .X* or .Y* file says. Counts and links
// are as stored; ReadPxHeader has checked them against the file.
struct TPxHeader {
    std::uint16_t RecordSize = 0;
    std::uint16_t HeaderSize = 0;
    TPxFileType FileType = TPxFileType::KeyedTable;
    std::uint8_t BlockSizeCode = 0;
    std::uint32_t BlockSize = 0; // bytes
    std::uint32_t NumRecords = 0;
    std::uint16_t UsedBlocks = 0;
    std::uint16_t FileBlocks = 0;
    std::uint16_t FirstBlock = 0;
    std::uint16_t LastBlock = 0;
    std::uint8_t ModifiedFlags1 = 0;
    std::uint8_t IndexFieldNumber = 0; // .X*: first indexed field of the table
    std::uint16_t IndexRoot = 0;       // .PX/.Y*
    std::uint8_t IndexLevels = 0;      // .PX/.Y*
    std::uint16_t NumFields = 0;
    std::uint16_t NumKeyFields = 0;
    std::uint32_t Encryption1 = 0; // 0x25
    std::uint8_t SortOrder = 0;    // 0x29
    std::uint8_t ModifiedFlags2 = 0;
    std::uint8_t IndexStamp = 0;   // 0x2C
    std::uint8_t ChangeCount1 = 0; // 0x2D
    std::uint8_t ChangeCount2 = 0; // 0x2E, copied into the .VAL
    bool WriteProtected = false;
    std::uint8_t Version = 0; // 0x39: 3, 4, 5..9, 0x0A..0x0B, 0x0C
    std::uint16_t MaxBlocks = 0;
    std::uint8_t AuxPasswords = 0;
    std::uint32_t AutoInc = 0; // last value handed out
    std::uint16_t FirstFreeBlock = 0;
    std::uint16_t RealHeaderSize = 0;
    std::uint8_t Flags55 = 0; // .DB: strict RI (2); .X*: index options

    bool HasExtension = false;          // the 0x58..0x77 part
    std::uint32_t Encryption2 = 0;      // 0x5C
    std::uint32_t RestructureStamp = 0; // 0x60, copied into the .VAL
    std::uint16_t HiFieldId = 0;        // 0x64
    std::uint16_t CodePageWord = 0;     // 0x6A as stored

    int CodePage = 0;             // the code page text is read in (never 0)
    bool CodePageAssumed = false; // neither stored nor known from the driver name
    // The language driver the text is read with: the stored name, else the
    // one the sort-order byte names, else the engine's setting; "" for none.
    std::string LanguageDriver;
    std::string TableName;     // UTF-8, the name the file had when built
    std::string SortOrderName; // language driver ("ascii", "ANSII850"); "" before level 4
    std::string IndexName;     // .X* only
    std::vector<TPxFieldInfo> Fields;

    std::vector<std::byte> Raw; // the header bytes, for writers that copy what they do not change

    bool IsTable() const {
        return FileType == TPxFileType::KeyedTable || FileType == TPxFileType::UnkeyedTable;
    }
    bool IsIndexTree() const { // .PX and .Y*: no names, no extension
        return FileType == TPxFileType::PrimaryIndex || FileType == TPxFileType::SecondaryY ||
               FileType == TPxFileType::SecondaryYG;
    }
    // The cipher key of the data blocks, 0 when the file is not encrypted.
    std::uint32_t EncryptionKey() const;
    bool Encrypted() const { return EncryptionKey() != 0; }
    // Table level as shown to users: 30, 35, 40, 50 or 70.
    int Level() const;
    std::uint32_t RecordsPerBlock() const {
        return static_cast<std::uint32_t>((BlockSize - BlockHeader) / RecordSize);
    }
};

// Chooses CodePage and LanguageDriver from what the header stores, most
// specific first: the code page word, the driver's name, then (level 3,
// which stores neither) the driver of the sort-order byte, the driver named
// by `fallbackDriver` (the engine's LANGDRIVER setting), cp437.
void ChooseTextCodePage(TPxHeader& header, std::string_view fallbackDriver);

// Reads and checks the header of a file of the table layout. Throws
// TEngineError: DBIERR_UNKNOWNTBLTYPE for a file that is not of this layout,
// DBIERR_CORRUPT for one whose header contradicts itself or the file.
TPxHeader ReadPxHeader(const TFile& file);
// The same over bytes already read (for fuzzing); fileSize bounds the blocks.
TPxHeader ParsePxHeader(std::span<const std::byte> bytes, std::uint64_t fileSize,
                        const std::string& context);

} // namespace engine::paradox
