#include "engine/Dbi.h"

#include "engine/Cursor.h"
#include "engine/TableOpen.h"

namespace engine {

namespace {

// Runs an operation that may throw and turns the exception into its result.
template <typename F> DBIResult Guard(F&& f, std::string* message = nullptr) {
    try {
        return f();
    } catch (const TEngineError& e) {
        if (message)
            *message = e.what();
        return e.Code();
    } catch (const std::bad_alloc&) {
        if (message)
            *message = "out of memory";
        return DBIERR_OPENFAILED;
    }
}

} // namespace

DBIResult DbiOpenTable(const std::string& tablePath, const std::string& driverType,
                       DBIOpenMode openMode, DBIShareMode shareMode,
                       const TPasswordSource& password, hDBICur& cursor, std::string* message) {
    return Guard(
        [&]() -> DBIResult {
            auto opened = OpenTableCursor(tablePath, driverType, openMode, shareMode, password);
            cursor = opened.release();
            return DBIERR_NONE;
        },
        message);
}

DBIResult DbiCloseCursor(hDBICur& cursor) {
    if (!cursor)
        return DBIERR_INVALIDHNDL;
    delete cursor;
    cursor = nullptr;
    return DBIERR_NONE;
}

DBIResult DbiGetCursorProps(hDBICur cursor, CURProps& props) {
    if (!cursor)
        return DBIERR_INVALIDHNDL;
    props = cursor->Props();
    return DBIERR_NONE;
}

DBIResult DbiGetFieldDescs(hDBICur cursor, FLDDesc* descs) {
    if (!cursor || !descs)
        return DBIERR_INVALIDHNDL;
    const auto& fields = cursor->FieldDescs();
    for (std::size_t i = 0; i < fields.size(); ++i)
        descs[i] = fields[i];
    return DBIERR_NONE;
}

DBIResult DbiGetIndexForField(hDBICur cursor, UINT16 fieldNumber, bool prodTagOnly, IDXDesc& desc) {
    if (!cursor)
        return DBIERR_INVALIDHNDL;
    if (fieldNumber < 1 || fieldNumber > cursor->FieldDescs().size())
        return DBIERR_OUTOFRANGE;
    return Guard([&]() -> DBIResult {
        auto found = cursor->IndexForField(fieldNumber, prodTagOnly);
        if (!found)
            return DBIERR_NOTFOUND;
        desc = *found;
        return DBIERR_NONE;
    });
}

namespace {

template <typename T>
DBIResult NumberedItem(hDBICur cursor, const std::vector<T>& (TDbiCursor::*list)() const,
                       UINT16 seqNo, T& out) {
    if (!cursor)
        return DBIERR_INVALIDHNDL;
    const auto& items = (cursor->*list)();
    if (seqNo < 1 || seqNo > items.size())
        return DBIERR_OUTOFRANGE;
    out = items[seqNo - 1u];
    return DBIERR_NONE;
}

} // namespace

DBIResult DbiGetIndexDesc(hDBICur cursor, UINT16 indexSeqNo, IDXDesc& desc) {
    return NumberedItem(cursor, &TDbiCursor::IndexDescs, indexSeqNo, desc);
}

DBIResult DbiGetVchkDesc(hDBICur cursor, UINT16 valSeqNo, VCHKDesc& desc) {
    return NumberedItem(cursor, &TDbiCursor::ValChecks, valSeqNo, desc);
}

DBIResult DbiGetRintDesc(hDBICur cursor, UINT16 rintSeqNo, RINTDesc& desc) {
    return NumberedItem(cursor, &TDbiCursor::RefInts, rintSeqNo, desc);
}

DBIResult DbiGetRecordCount(hDBICur cursor, UINT32& count) {
    if (!cursor)
        return DBIERR_INVALIDHNDL;
    return Guard([&]() -> DBIResult {
        count = cursor->RecordCount();
        return DBIERR_NONE;
    });
}

DBIResult DbiSwitchToIndex(hDBICur cursor, const std::string& indexName) {
    if (!cursor)
        return DBIERR_INVALIDHNDL;
    return Guard([&]() -> DBIResult {
        cursor->SwitchToIndex(indexName);
        return DBIERR_NONE;
    });
}

} // namespace engine
