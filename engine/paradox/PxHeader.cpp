/*
 * Decodes the header of a Paradox table or index file into a TPxHeader and refuses one that
 * contradicts itself or the file size. ReadPxHeader fetches the bytes and hands them to
 * ParsePxHeader, which reads the fixed part, then walks the variable part with one running
 * position, so a wrong length early on shifts what follows. ChooseTextCodePage can run only after
 * the sort order name has been read, and the names stay raw bytes until it has picked a code page.
 * Index trees take the same path with a shorter layout, without extension or field names.
 */
#include "engine/paradox/PxHeader.h"

#include "engine/EngineError.h"
#include "engine/io/Bytes.h"
#include "engine/io/File.h"
#include "engine/paradox/PxSortOrder.h"
#include "engine/state/EngineState.h"
#include "engine/text/CodePage.h"

#include <algorithm>

namespace engine::paradox {

namespace {

using hdr::ExtendedPart;
using hdr::FixedPart;

[[noreturn]] void Corrupt(const std::string& context, const std::string& what) {
    throw TEngineError(DBIERR_CORRUPT, context + ": " + what);
}

// Raised while the basic marks of the layout (type, version, block size, header size) are being
// tested, so that a caller can tell another kind of file from a damaged one.
[[noreturn]] void Foreign(const std::string& context, const std::string& what) {
    throw TEngineError(DBIERR_UNKNOWNTBLTYPE, context + ": not a Paradox file (" + what + ")");
}

// Checks one field's type and size byte against what the type allows.
void CheckField(const TPxFieldInfo& f, const std::string& context) {
    const std::string which = "field " + std::to_string(f.Number);
    // The caller fills Letter from TypeLetter first; 0 there marks a code that the switch below
    // could not judge.
    if (f.Letter == 0)
        Corrupt(context, which + " has the unknown type code " + std::to_string(f.TypeCode));
    bool fits = true;
    switch (f.TypeCode) {
    case fldtype::Alpha:
    case fldtype::Bytes:
        fits = f.SizeByte >= 1;
        break;
    case fldtype::Bcd:
        // The size byte of a BCD field counts decimals, not bytes, so it has its own limit and is
        // not compared with the 17 bytes stored.
        fits = f.SizeByte <= 32;
        break;
    case fldtype::Memo:
    case fldtype::Binary:
    case fldtype::FmtMemo:
    case fldtype::Ole:
    case fldtype::Graphic:
        fits = f.SizeByte >= 10;
        break;
    default:
        // For a type of fixed width RecordBytes ignores the size byte, so this demands the one
        // right value: a Long must say 4. Without it a wrong size byte would pass unnoticed.
        fits = f.SizeByte == RecordBytes(f.TypeCode, f.SizeByte);
        break;
    }
    if (!fits)
        Corrupt(context, which + " (type " + std::string(1, f.Letter) + ") has the invalid size " +
                             std::to_string(f.SizeByte));
}

} // namespace

void ChooseTextCodePage(TPxHeader& h, std::string_view fallbackDriver) {
    // A page that iconv has no name for counts as missing, so the search goes on to the next
    // source instead of settling on a page that cannot be converted.
    auto usable = [](int cp) { return cp != 0 && !TCodePage::IconvName(cp).empty(); };
    h.CodePageAssumed = false;
    h.LanguageDriver = h.SortOrderName;
    if (h.HasExtension && usable(h.CodePageWord)) {
        h.CodePage = h.CodePageWord;
        return;
    }
    if (int cp = TCodePage::ForLanguageDriver(h.SortOrderName); usable(cp)) {
        h.CodePage = cp;
        return;
    }
    if (h.Version < FirstExtendedVersion) {
        // LanguageDriver is overwritten in this loop because it must name the driver the text is
        // really read with, not the stored name set above.
        for (std::string_view driver : {DriverOfSortOrder(h.SortOrder), fallbackDriver}) {
            if (int cp = TCodePage::ForLanguageDriver(driver); !driver.empty() && usable(cp)) {
                h.CodePage = cp;
                h.LanguageDriver = driver;
                return;
            }
        }
        h.CodePage = 437; // the DOS code page Paradox 3 ran under, as a rule
        return;
    }
    // Reached from level 4 on when neither the stored word nor the driver name gave a usable page.
    // Version 9 gets 437, version 0x0A gets 1252, and the flag tells callers that this is a guess.
    h.CodePage = h.Version <= 9 ? 437 : 1252;
    h.CodePageAssumed = true;
}

char TypeLetter(std::uint8_t typeCode) {
    switch (typeCode) {
    case fldtype::Alpha:
        return 'A';
    case fldtype::Date:
        return 'D';
    case fldtype::Short:
        return 'S';
    case fldtype::Long:
        return 'I';
    case fldtype::Money:
        return '$';
    case fldtype::Number:
        return 'N';
    case fldtype::Logical:
        return 'L';
    case fldtype::Memo:
        return 'M';
    case fldtype::Binary:
        return 'B';
    case fldtype::FmtMemo:
        return 'F';
    case fldtype::Ole:
        return 'O';
    case fldtype::Graphic:
        return 'G';
    case fldtype::Time:
        return 'T';
    case fldtype::Timestamp:
        return '@';
    case fldtype::AutoInc:
        return '+';
    case fldtype::Bcd:
        return '#';
    case fldtype::Bytes:
        return 'Y';
    default:
        // CheckField turns this 0 into an error, so a header that ParsePxHeader returns has no
        // field without a letter.
        return 0;
    }
}

// The default case serves text, bytes and blob fields, whose size byte is their width in the
// record; the others have a fixed width whatever the byte says. A BCD field with 2 decimals still
// takes 17 bytes.
std::uint16_t RecordBytes(std::uint8_t typeCode, std::uint8_t sizeByte) {
    switch (typeCode) {
    case fldtype::Short:
        return 2;
    case fldtype::Logical:
        return 1;
    case fldtype::Date:
    case fldtype::Long:
    case fldtype::Time:
    case fldtype::AutoInc:
        return 4;
    case fldtype::Money:
    case fldtype::Number:
    case fldtype::Timestamp:
        return 8;
    case fldtype::Bcd:
        return 17;
    default:
        return sizeByte;
    }
}

bool IsBlobType(std::uint8_t typeCode) {
    // Relies on the blob codes lying in one unbroken run from Memo to Graphic; a code added inside
    // that run would count as a blob too.
    return typeCode >= fldtype::Memo && typeCode <= fldtype::Graphic;
}

std::uint32_t TPxHeader::EncryptionKey() const {
    // Encryption1 is either the key itself or a marker saying that the key is in the extension.
    // The marker in a header without extension has no key behind it and gives 0, not encrypted.
    if (HasExtension && Encryption1 == KeyInExtension)
        return Encryption2;
    return Encryption1 == KeyInExtension ? 0 : Encryption1;
}

int TPxHeader::Level() const {
    // Several version bytes share a level: 5 to 9 give 40, 0x0A and 0x0B give 50. The tests rely
    // on running from low to high.
    if (Version <= 3)
        return 30;
    if (Version == 4)
        return 35;
    if (Version <= 9)
        return 40;
    if (Version <= 0x0B)
        return 50;
    return 70;
}

// The bytes may be only the start of the file, so fileSize comes separately and the header size is
// tested against the real length.
TPxHeader ParsePxHeader(std::span<const std::byte> bytes, std::uint64_t fileSize,
                        const std::string& context) {
    if (bytes.size() < FixedPart)
        Foreign(context, "shorter than a header");
    TBytes b(bytes, context);
    TPxHeader h;
    h.RecordSize = b.U16(hdr::RecordSize);
    h.HeaderSize = b.U16(hdr::HeaderSize);
    const std::uint8_t type = b.U8(hdr::FileType);
    h.BlockSizeCode = b.U8(hdr::BlockCode);
    h.Version = b.U8(hdr::Version);
    // Has to come before the cast to TPxFileType below, which would accept a number outside the
    // enumeration.
    if (type > 8)
        Foreign(context, "file type " + std::to_string(type));
    if (h.Version < FirstVersion || h.Version > Level7Version)
        Foreign(context, "version byte " + std::to_string(h.Version));
    // Keeps BlockSize at 1024 or more, so that subtracting the block header from it below cannot
    // wrap. Code 4 means blocks of 4096 bytes.
    if (h.BlockSizeCode < 1 || h.BlockSizeCode > MaxBlockCode)
        Foreign(context, "block size code " + std::to_string(h.BlockSizeCode));
    h.FileType = static_cast<TPxFileType>(type);
    h.BlockSize = h.BlockSizeCode * 1024u;
    if (h.HeaderSize < FixedPart)
        Foreign(context, "header size " + std::to_string(h.HeaderSize));
    if (h.HeaderSize > fileSize)
        Corrupt(context, "the header (" + std::to_string(h.HeaderSize) +
                             " bytes) is longer than the file (" + std::to_string(fileSize) + ")");
    // RecordsPerBlock divides by the record size and must give at least 1; zero or a record larger
    // than a block's data area would break that.
    if (h.RecordSize == 0 || h.RecordSize > h.BlockSize - BlockHeader)
        Corrupt(context, "record size " + std::to_string(h.RecordSize) +
                             " does not fit blocks of " + std::to_string(h.BlockSize) + " bytes");

    h.NumRecords = b.U32(hdr::NumRecords);
    h.UsedBlocks = b.U16(hdr::UsedBlocks);
    h.FileBlocks = b.U16(hdr::FileBlocks);
    h.FirstBlock = b.U16(hdr::FirstBlock);
    h.LastBlock = b.U16(hdr::LastBlock);
    h.ModifiedFlags1 = b.U8(hdr::ModifiedFlags1);
    h.IndexFieldNumber = b.U8(hdr::IndexField);
    h.IndexRoot = b.U16(hdr::IndexRoot);
    h.IndexLevels = b.U8(hdr::IndexLevels);
    const std::int16_t numFields = b.I16(hdr::NumFields);
    const std::int16_t numKeys = b.I16(hdr::NumKeyFields);
    // The count is read as signed, so a stored 0xFFFF arrives as -1 and is refused here instead of
    // becoming 65535 fields.
    if (numFields < 1 || numFields > 255)
        Corrupt(context, "field count " + std::to_string(numFields));
    // The key is made of the first fields of the table, so a count above the number of fields
    // would send later code past the end of Fields.
    if (numKeys < 0 || numKeys > numFields)
        Corrupt(context, "key field count " + std::to_string(numKeys) + " of " +
                             std::to_string(numFields) + " fields");
    h.NumFields = static_cast<std::uint16_t>(numFields);
    h.NumKeyFields = static_cast<std::uint16_t>(numKeys);
    h.Encryption1 = b.U32(hdr::Encryption1);
    h.SortOrder = b.U8(hdr::SortOrder);
    h.ModifiedFlags2 = b.U8(hdr::ModifiedFlags2);
    h.IndexStamp = b.U8(hdr::IndexStamp);
    h.ChangeCount1 = b.U8(hdr::ChangeCount1);
    h.ChangeCount2 = b.U8(hdr::ChangeCount2);
    h.WriteProtected = b.U8(hdr::WriteProtected) != 0;
    h.MaxBlocks = b.U16(hdr::MaxBlocks);
    h.AuxPasswords = b.U8(hdr::AuxPasswords);
    h.AutoInc = b.U32(hdr::AutoInc);
    h.FirstFreeBlock = b.U16(hdr::FirstFree);
    h.RealHeaderSize = b.U16(hdr::RealHeaderSize);
    h.Flags55 = b.U8(hdr::Flags55);

    // Only the header's own bytes may hold its variable part.
    TBytes hb(bytes.first(std::min<std::size_t>(bytes.size(), h.HeaderSize)), context);
    h.HasExtension = h.Version >= FirstExtendedVersion && !h.IsIndexTree();
    if (h.HasExtension) {
        if (h.HeaderSize < ExtendedPart)
            Corrupt(context, "header too short for its level");
        h.Encryption2 = hb.U32(hdr::Encryption2);
        h.RestructureStamp = hb.U32(hdr::RestructureStamp);
        h.HiFieldId = hb.U16(hdr::HiFieldId);
        h.CodePageWord = hb.U16(hdr::CodePage);
    }

    const std::size_t n = h.NumFields;
    std::size_t at = h.HasExtension ? ExtendedPart : FixedPart;
    h.Fields.resize(n);
    std::uint32_t offset = 0;
    for (std::size_t i = 0; i < n; ++i) {
        TPxFieldInfo& f = h.Fields[i];
        // Two bytes per field, type first: the third field (i = 2) is at at + 4 and at + 5.
        f.TypeCode = hb.U8(at + 2 * i);
        f.SizeByte = hb.U8(at + 2 * i + 1);
        f.Letter = TypeLetter(f.TypeCode);
        f.Number = static_cast<std::uint16_t>(i + 1);
        // Only a default: where the header has an extension, its own field numbers replace it
        // further down.
        f.StoredNumber = f.Number;
        CheckField(f, context);
        f.Size = RecordBytes(f.TypeCode, f.SizeByte);
        // The cast loses nothing, as 255 fields of at most 255 bytes make 65025. Alpha 10, Long
        // and Date get the offsets 0, 10 and 14, and a sum of 18.
        f.Offset = static_cast<std::uint16_t>(offset);
        offset += f.Size;
    }
    // Tree entries carry extra bytes behind the key that the field list does not mention. Equality
    // here also proves that every field lies inside the record.
    const std::uint32_t expected = offset + (h.IsIndexTree() ? std::uint32_t{TreeEntryTail} : 0u);
    if (expected != h.RecordSize)
        Corrupt(context, "the fields take " + std::to_string(expected) +
                             " bytes but the record size is " + std::to_string(h.RecordSize));
    at += 2 * n + 4; // field info, table-name pointer
    // For a table of 3 fields the position moves on by 6 + 4 + 12 = 22 bytes in all; a tree, which
    // has no names to point to, skips only the first 10.
    if (!h.IsIndexTree())
        at += 4 * n; // field-name pointers
    const std::size_t nameBuffer = TableNameBuffer(h.Version);
    const std::string rawTableName = hb.ZString(at, nameBuffer);
    // The table name sits in a buffer of fixed length, so the step is the whole buffer, however
    // short the name.
    at += nameBuffer;

    std::vector<std::string> rawNames;
    if (!h.IsIndexTree()) {
        rawNames.reserve(n);
        for (std::size_t i = 0; i < n; ++i) {
            // Must come before hb.Size() - at, which is unsigned and would wrap if at were past
            // the end.
            hb.Need(at, 1);
            std::string name = hb.ZString(at, hb.Size() - at);
            // ZString stops at a zero byte or at the limit. Reaching the limit means there was no
            // terminator: with 210 bytes, a name of 10 starting at 200 is refused.
            if (at + name.size() >= hb.Size())
                Corrupt(context,
                        "the name of field " + std::to_string(i + 1) + " runs past the header");
            at += name.size() + 1;
            rawNames.push_back(std::move(name));
        }
        if (h.HasExtension) {
            // Encrypted tables with auxiliary passwords keep bytes between the
            // names and the numbers; the header gives the numbers' place.
            const std::size_t numbersAt = FixedPart + hb.U16(hdr::FieldNumbers);
            // The stored place is used only if it lies behind the names and leaves room for all n
            // numbers; otherwise they are read right after the last name.
            if (numbersAt >= at && numbersAt + 2 * n <= hb.Size())
                at = numbersAt;
            for (std::size_t i = 0; i < n; ++i)
                h.Fields[i].StoredNumber = hb.U16(at + 2 * i);
            at += 2 * n;
            h.SortOrderName = hb.ZString(at, hb.Size() - at);
            at += h.SortOrderName.size() + 1;
            if (!h.IsTable() && at < hb.Size())
                h.IndexName = hb.ZString(at, hb.Size() - at);
        }
    }

    ChooseTextCodePage(h, TEngineState::Instance().Config().LangDriver);
    const TCodePage& page = TCodePage::Get(h.CodePage);
    h.TableName = page.ToUtf8(rawTableName);
    // rawNames is empty for an index tree, so its fields keep empty names.
    for (std::size_t i = 0; i < rawNames.size(); ++i)
        h.Fields[i].Name = page.ToUtf8(rawNames[i]);
    h.IndexName = page.ToUtf8(h.IndexName);
    // Holds at most HeaderSize bytes, even if the caller passed more of the file.
    h.Raw.assign(hb.Data().begin(), hb.Data().end());
    return h;
}

TPxHeader ReadPxHeader(const TFile& file) {
    // One read holds the usual header (2 KiB or less); a larger one takes a
    // second. Opening a table reads several files' headers.
    constexpr std::size_t Usual = 2048;
    std::vector<std::byte> bytes(Usual);
    std::size_t got = file.ReadSome(0, bytes);
    if (got < FixedPart)
        Foreign(file.Path(), "shorter than a header");
    const std::uint16_t headerSize = TBytes(std::span(bytes).first(FixedPart)).U16(hdr::HeaderSize);
    // A stored size below the fixed part still hands over a full fixed part, so that ParsePxHeader
    // can reject the size itself.
    const std::size_t wanted = std::max<std::size_t>(FixedPart, headerSize);
    if (wanted > Usual) {
        bytes.resize(wanted);
        // Reads again from the start, so that got counts the whole header and not just the second
        // piece.
        got = file.ReadSome(0, bytes);
    }
    // Cuts off table data read beyond the header, or the unfilled end of the buffer in a short
    // file. A size of 4096 in a file of 3000 bytes leaves 3000, and ParsePxHeader then reports the
    // mismatch.
    bytes.resize(std::min(got, wanted));
    return ParsePxHeader(bytes, file.Size(), file.Path());
}

} // namespace engine::paradox
