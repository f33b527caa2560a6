/*
 * Supplies the defaults a table driver inherits: writes are refused, partial reads fetch the whole
 * record, and Relocate finds nothing. Drivers override what they support and use the protected
 * helpers to check access and fill the shared properties.
 */
#include "engine/driver/Cursor.h"

#include "engine/io/PathResolve.h"

#include <algorithm>

namespace engine {

TDbiCursor::~TDbiCursor() = default;

// Ignores the mask, so values outside it are overwritten too.
void TDbiCursor::ReadFields(UINT32 position, const TFieldMask&, std::vector<TValue>& values) {
    ReadRecord(position, values);
}

void TDbiCursor::InsertRecord(const std::vector<TValue>&) {
    RefuseWrite("insert a record");
}

std::optional<UINT32> TDbiCursor::Relocate(const std::vector<TValue>&) {
    return std::nullopt;
}

void TDbiCursor::ModifyRecord(UINT32, const std::vector<TValue>&, const std::vector<TValue>&) {
    RefuseWrite("modify a record");
}

void TDbiCursor::DeleteRecord(UINT32, const std::vector<TValue>&) {
    RefuseWrite("delete a record");
}

// The table's own notice comes first because it holds whatever the open mode is.
void TDbiCursor::CheckNotReadOnly(const char* operation) const {
    if (!FReadOnlyNotice.empty())
        throw TEngineError(DBIERR_READONLY, FReadOnlyNotice + "; cannot " + operation);
    if (FProps.eOpenMode == dbiREADONLY)
        throw TEngineError(DBIERR_READONLY,
                           FPath + ": cannot " + operation + ": the table is open read-only");
}

void TDbiCursor::RefuseWrite(const char* operation) const {
    throw TEngineError(DBIERR_NOTSUPPORTED, FPath + ": cannot " + operation + " in a " +
                                                NameOf(FProps.szTableType) +
                                                " table: writing is not supported yet");
}

// Call it after the field, index and check lists are filled, since it counts them, and before
// setting driver-specific properties, since it resets FProps.
void TDbiCursor::FillCommonProps(const std::string& pathAsGiven, const char* tableType,
                                 DBIShareMode shareMode) {
    CURProps& p = FProps;
    p = CURProps{};
    CopyName(p.szName, BaseNameOf(pathAsGiven));
    // Counts the terminating zero and stops at 65535: a 12-byte path gives 13.
    p.iFNameSize = static_cast<UINT16>(std::min<std::size_t>(pathAsGiven.size() + 1, 0xFFFF));
    CopyName(p.szTableType, tableType);
    p.iFields = static_cast<UINT16>(FFields.size());
    UINT16 recSize = 0;
    // Field lengths 4, 20 and 8 give a record size of 32.
    for (const auto& f : FFields)
        recSize = static_cast<UINT16>(recSize + f.iLen);
    p.iRecSize = recSize;
    p.iRecBufSize = recSize;
    p.iIndexes = static_cast<UINT16>(FIndexes.size());
    p.iValChecks = static_cast<UINT16>(FValChecks.size());
    p.iRefIntChecks = static_cast<UINT16>(FRefInts.size());
    p.iBookMarkSize = sizeof(UINT32);
    p.eShareMode = shareMode;
}

} // namespace engine
