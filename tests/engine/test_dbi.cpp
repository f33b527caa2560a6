// The Dbi operations' contract: results, untouched outputs on failure,
// sequence numbers from 1, failures that name the file.

#include "engine/Dbi.h"
#include "engine/driver/Cursor.h"
#include "engine/io/PathResolve.h"
#include "engine/test_px_support.h"

#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <vector>

using namespace engine;

namespace {

namespace fs = std::filesystem;

struct TCursorGuard {
    hDBICur Cursor = nullptr;
    ~TCursorGuard() {
        if (Cursor)
            DbiCloseCursor(Cursor);
    }
};

DBIResult Open(const std::string& path, hDBICur& cursor, std::string* message = nullptr) {
    return DbiOpenTable(path, "", dbiREADWRITE, dbiOPENSHARED, {}, cursor, message);
}

template <typename T> T Sentinel() {
    T value;
    std::memset(static_cast<void*>(&value), 0xAB, sizeof value);
    return value;
}

template <typename T> bool Untouched(const T& value) {
    T sentinel = Sentinel<T>();
    return std::memcmp(&value, &sentinel, sizeof value) == 0;
}

TEST(TDbiOpen, FailuresNameTheFileAndLeaveTheHandleAlone) {
    PXTEST_NEED_FIXTURES();
    pxtest::TTempDir dir;
    std::string notATable = dir / "NOTES.DB";
    pxtest::WriteBytes(notATable, std::vector<std::byte>(300, std::byte{'x'}));
    std::string cut = pxtest::CopyTable("leonhad-paradoxdriver/db/CUSTOMER.DB", dir);
    auto bytes = pxtest::ReadBytes(cut);
    bytes.resize(0x70);
    pxtest::WriteBytes(cut, bytes);
    std::string badVal = pxtest::CopyTable("leonhad-paradoxdriver/joins/C.DB", dir);
    fs::path val = dir.Path() / "C.VAL";
    auto valBytes = pxtest::ReadBytes(val);
    valBytes.resize(0x40);
    pxtest::WriteBytes(val, valBytes);

    struct TCase {
        std::string Path;
        std::string Driver;
        DBIResult Expected; // 0: any failure
        std::string Named;  // the file the message must name
    } cases[] = {
        {dir / "MISSING.DB", "", DBIERR_NOSUCHFILE, "MISSING.DB"},
        {notATable, "", 0, "NOTES.DB"},
        {cut, "", 0, "CUSTOMER.DB"},
        {badVal, "", DBIERR_CORRUPT, "C.VAL"},
        {pxtest::Fixture("leonhad-paradoxdriver/joins/A.db"), "ORACLE", DBIERR_UNKNOWNTBLTYPE,
         "A.db"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Path);
        hDBICur cursor = nullptr;
        std::string message;
        DBIResult rc =
            DbiOpenTable(c.Path, c.Driver, dbiREADWRITE, dbiOPENSHARED, {}, cursor, &message);
        if (c.Expected) {
            EXPECT_EQ(rc, c.Expected);
        } else {
            EXPECT_NE(rc, DBIERR_NONE);
        }
        EXPECT_EQ(cursor, nullptr);
        EXPECT_NE(UpperAscii(message).find(UpperAscii(c.Named)), std::string::npos) << message;
    }
}

TEST(TDbiCalls, RefuseANullCursor) {
    CURProps props = Sentinel<CURProps>();
    FLDDesc field = Sentinel<FLDDesc>();
    IDXDesc index = Sentinel<IDXDesc>();
    VCHKDesc check = Sentinel<VCHKDesc>();
    RINTDesc constraint = Sentinel<RINTDesc>();
    UINT32 count = 0xABABABAB;
    hDBICur none = nullptr;
    EXPECT_EQ(DbiGetCursorProps(none, props), DBIERR_INVALIDHNDL);
    EXPECT_EQ(DbiGetFieldDescs(none, &field), DBIERR_INVALIDHNDL);
    EXPECT_EQ(DbiGetIndexForField(none, 1, false, index), DBIERR_INVALIDHNDL);
    EXPECT_EQ(DbiGetIndexDesc(none, 1, index), DBIERR_INVALIDHNDL);
    EXPECT_EQ(DbiGetVchkDesc(none, 1, check), DBIERR_INVALIDHNDL);
    EXPECT_EQ(DbiGetRintDesc(none, 1, constraint), DBIERR_INVALIDHNDL);
    EXPECT_EQ(DbiGetRecordCount(none, count), DBIERR_INVALIDHNDL);
    EXPECT_EQ(DbiSwitchToIndex(none, ""), DBIERR_INVALIDHNDL);
    EXPECT_EQ(DbiCloseCursor(none), DBIERR_INVALIDHNDL);
    EXPECT_TRUE(Untouched(props));
    EXPECT_TRUE(Untouched(field));
    EXPECT_TRUE(Untouched(index));
    EXPECT_TRUE(Untouched(check));
    EXPECT_TRUE(Untouched(constraint));
    EXPECT_EQ(count, 0xABABABABu);
}

// A table without fields (a real dBASE file) gives its empty list into an empty buffer,
// whose data() is null; a table with fields still needs the room.
TEST(TDbiCalls, ATableWithoutFieldsNeedsNoFieldBuffer) {
    PXTEST_NEED_FIXTURES();
    TCursorGuard empty;
    ASSERT_EQ(DbiOpenTable(pxtest::FixtureRoot() / "dbase/infused-dbf/polygon.dbf", "", dbiREADONLY,
                           dbiOPENSHARED, {}, empty.Cursor),
              DBIERR_NONE);
    CURProps props{};
    ASSERT_EQ(DbiGetCursorProps(empty.Cursor, props), DBIERR_NONE);
    EXPECT_EQ(props.iFields, 0);
    std::vector<FLDDesc> none;
    EXPECT_EQ(DbiGetFieldDescs(empty.Cursor, none.data()), DBIERR_NONE);

    TCursorGuard some;
    ASSERT_EQ(Open(pxtest::Fixture("leonhad-paradoxdriver/joins/A.db"), some.Cursor), DBIERR_NONE);
    EXPECT_EQ(DbiGetFieldDescs(some.Cursor, nullptr), DBIERR_INVALIDHNDL);
}

TEST(TDbiCalls, NumberedListsRunFromOneAndFailPastTheEndUntouched) {
    PXTEST_NEED_FIXTURES();
    TCursorGuard t;
    ASSERT_EQ(Open(pxtest::Fixture("leonhad-paradoxdriver/joins/C.DB"), t.Cursor), DBIERR_NONE);
    CURProps p{};
    ASSERT_EQ(DbiGetCursorProps(t.Cursor, p), DBIERR_NONE);
    ASSERT_EQ(p.iValChecks, 2);
    ASSERT_EQ(p.iRefIntChecks, 2);
    ASSERT_EQ(p.iIndexes, 3);
    for (UINT16 seq : {UINT16(0), UINT16(3)}) {
        SCOPED_TRACE(seq);
        VCHKDesc v = Sentinel<VCHKDesc>();
        RINTDesc r = Sentinel<RINTDesc>();
        EXPECT_NE(DbiGetVchkDesc(t.Cursor, seq, v), DBIERR_NONE);
        EXPECT_NE(DbiGetRintDesc(t.Cursor, seq, r), DBIERR_NONE);
        EXPECT_TRUE(Untouched(v));
        EXPECT_TRUE(Untouched(r));
    }
    IDXDesc x = Sentinel<IDXDesc>();
    EXPECT_NE(DbiGetIndexDesc(t.Cursor, 4, x), DBIERR_NONE);
    EXPECT_TRUE(Untouched(x));
    ASSERT_EQ(DbiGetIndexDesc(t.Cursor, 1, x), DBIERR_NONE);
    EXPECT_TRUE(x.bPrimary);
    ASSERT_EQ(DbiGetIndexDesc(t.Cursor, 3, x), DBIERR_NONE);
    EXPECT_FALSE(x.bPrimary);
    EXPECT_EQ(x.aiKeyFld[0], 3);
}

TEST(TDbiCalls, IndexForFieldFindsTheIndexLedByTheField) {
    PXTEST_NEED_FIXTURES();
    TCursorGuard t;
    ASSERT_EQ(Open(pxtest::Fixture("steinm-pxlib/TypSammlung.DB"), t.Cursor), DBIERR_NONE);
    struct TCase {
        UINT16 Field;
        DBIResult Result;
        BOOL16 Primary;
        UINT16 FieldsInKey;
    } cases[] = {
        {1, DBIERR_NONE, TRUE16, 2},  // leads the two-field primary key
        {2, DBIERR_NONE, FALSE16, 1}, // second key field, with its own .X02
        {12, DBIERR_NONE, FALSE16, 1}, {3, DBIERR_NOTFOUND, 0, 0},
        {0, DBIERR_OUTOFRANGE, 0, 0},  {15, DBIERR_OUTOFRANGE, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Field);
        IDXDesc x = Sentinel<IDXDesc>();
        ASSERT_EQ(DbiGetIndexForField(t.Cursor, c.Field, false, x), c.Result);
        if (c.Result != DBIERR_NONE) {
            EXPECT_TRUE(Untouched(x));
            continue;
        }
        EXPECT_EQ(x.bPrimary, c.Primary);
        EXPECT_EQ(x.iFldsInKey, c.FieldsInKey);
        EXPECT_EQ(x.aiKeyFld[0], c.Field);
        EXPECT_FALSE(x.bDescending);
    }
}

TEST(TDbiCursor, KeyedTablesReadInKeyOrderAtAnyPosition) {
    PXTEST_NEED_FIXTURES();
    TCursorGuard t;
    ASSERT_EQ(Open(pxtest::Fixture("leonhad-paradoxdriver/areas/ZIPCODES.DB"), t.Cursor),
              DBIERR_NONE);
    UINT32 count = 0;
    ASSERT_EQ(DbiGetRecordCount(t.Cursor, count), DBIERR_NONE);
    ASSERT_EQ(count, 43185u);
    EXPECT_EQ(t.Cursor->CurrentKeyFields(), std::vector<UINT16>{1});
    std::vector<TValue> values;
    std::vector<std::string> forward;
    for (UINT32 i = 0; i < count; ++i) {
        t.Cursor->ReadRecord(i, values);
        forward.push_back(values[0].AsText());
        if (i > 0) {
            ASSERT_LT(forward[i - 1], forward[i]) << "record " << i;
        }
    }
    for (UINT32 i : {count - 1, 0u, 20000u, 19999u, 43000u}) {
        t.Cursor->ReadRecord(i, values);
        EXPECT_EQ(values[0].AsText(), forward[i]) << "record " << i;
    }
    EXPECT_THROW(t.Cursor->ReadRecord(count, values), TEngineError);
}

TEST(TDbiCursor, SwitchingOrderUpdatesTheProperties) {
    PXTEST_NEED_FIXTURES();
    TCursorGuard t;
    ASSERT_EQ(Open(pxtest::Fixture("leonhad-paradoxdriver/joins/C.DB"), t.Cursor), DBIERR_NONE);
    CURProps p{};
    ASSERT_EQ(DbiGetCursorProps(t.Cursor, p), DBIERR_NONE);
    EXPECT_TRUE(p.bIndexed);
    EXPECT_EQ(p.iKeySize, 4);
    EXPECT_EQ(DbiSwitchToIndex(t.Cursor, "NO SUCH INDEX"), DBIERR_NOTFOUND);
    EXPECT_EQ(DbiSwitchToIndex(t.Cursor, ""), DBIERR_NONE);
    EXPECT_EQ(t.Cursor->CurrentKeyFields(), std::vector<UINT16>{1});
    EXPECT_THROW(t.Cursor->SwitchToIndexFields({3, 2}), TEngineError);

    TCursorGuard heap;
    ASSERT_EQ(Open(pxtest::Fixture("leonhad-paradoxdriver/db/CONTACTS.DB"), heap.Cursor),
              DBIERR_NONE);
    ASSERT_EQ(DbiGetCursorProps(heap.Cursor, p), DBIERR_NONE);
    EXPECT_FALSE(p.bIndexed);
    EXPECT_EQ(p.iKeySize, 0);
    EXPECT_TRUE(heap.Cursor->CurrentKeyFields().empty());
}

TEST(TDbiCursor, ReadsInTheOrderOfASecondaryIndex) {
    PXTEST_NEED_FIXTURES();
    TCursorGuard t;
    ASSERT_EQ(Open(pxtest::Fixture("steinm-pxlib/TypSammlung.DB"), t.Cursor), DBIERR_NONE);
    auto alpha = [&] {
        std::vector<std::string> out;
        std::vector<TValue> values;
        for (UINT32 i = 0; i < t.Cursor->RecordCount(); ++i) {
            t.Cursor->ReadRecord(i, values);
            out.push_back(values[0].AsText());
        }
        return out;
    };
    // The autoincrement field numbers the records in the order they were added.
    ASSERT_EQ(DbiSwitchToIndex(t.Cursor, "Zähler"), DBIERR_NONE);
    EXPECT_EQ(alpha(),
              (std::vector<std::string>{"AAA Irgendein Text", "Zweite Zeile", "Erste Zeile",
                                        "Null-Werte", "Fünfter Datensatz"}));
    EXPECT_EQ(t.Cursor->CurrentKeyFields(), std::vector<UINT16>{12});
    CURProps p{};
    ASSERT_EQ(DbiGetCursorProps(t.Cursor, p), DBIERR_NONE);
    EXPECT_TRUE(p.bIndexed);
    EXPECT_EQ(p.iKeySize, 4);

    t.Cursor->SwitchToIndexFields({2});
    std::vector<TValue> values;
    std::vector<double> numbers;
    for (UINT32 i = 0; i < t.Cursor->RecordCount(); ++i) {
        t.Cursor->ReadRecord(i, values);
        numbers.push_back(values[1].AsFloat());
    }
    EXPECT_EQ(numbers, (std::vector<double>{-40, 0, 1.34, 23, 40}));

    ASSERT_EQ(DbiSwitchToIndex(t.Cursor, ""), DBIERR_NONE);
    EXPECT_EQ(alpha(),
              (std::vector<std::string>{"AAA Irgendein Text", "Erste Zeile", "Fünfter Datensatz",
                                        "Null-Werte", "Zweite Zeile"}));
}

// Opened for reading, a table that the driver could write refuses every write
// and names itself. (Opened as it is here, on the fixture, nothing may write.)
TEST(TDbiCursor, WritesAreRefusedOnATableOpenForReading) {
    PXTEST_NEED_FIXTURES();
    TCursorGuard t;
    ASSERT_EQ(DbiOpenTable(pxtest::Fixture("leonhad-paradoxdriver/joins/A.db"), "", dbiREADONLY,
                           dbiOPENSHARED, {}, t.Cursor, nullptr),
              DBIERR_NONE);
    std::vector<TValue> values{TValue::Int(7)};
    for (int op = 0; op < 3; ++op) {
        try {
            if (op == 0)
                t.Cursor->InsertRecord(values);
            else if (op == 1)
                t.Cursor->ModifyRecord(0, {}, values);
            else
                t.Cursor->DeleteRecord(0, {});
            ADD_FAILURE() << "write " << op << " was not refused";
        } catch (const TEngineError& e) {
            EXPECT_EQ(e.Code(), DBIERR_READONLY);
            EXPECT_NE(std::string(e.what()).find("A.db"), std::string::npos);
        }
    }
}

TEST(TDbiCursor, ProtectedTablesOpenForReadingOnly) {
    PXTEST_NEED_FIXTURES();
    TCursorGuard t;
    ASSERT_EQ(Open(pxtest::Fixture("leonhad-paradoxdriver/encrypt/encrypted.db"), t.Cursor),
              DBIERR_NONE);
    CURProps p{};
    ASSERT_EQ(DbiGetCursorProps(t.Cursor, p), DBIERR_NONE);
    EXPECT_TRUE(p.bProtected);
    EXPECT_EQ(p.eOpenMode, dbiREADONLY);
    EXPECT_EQ(p.eprvRights, prvREADONLY);
    std::vector<FLDDesc> fields(p.iFields);
    ASSERT_EQ(DbiGetFieldDescs(t.Cursor, fields.data()), DBIERR_NONE);
    for (const auto& f : fields)
        EXPECT_EQ(f.efldrRights, fldrREADONLY);
    std::vector<TValue> values;
    t.Cursor->ReadRecord(3, values);
    EXPECT_EQ(values[1].AsText(), "Last one");
}

TEST(TDbiRecords, NamesAreCutBeforeAWholeCharacter) {
    DBINAME name;
    CopyName(name, std::string(30, 'a') + "\xC3\xA4" + "b"); // 30 x a, a-umlaut, b
    EXPECT_EQ(NameOf(name), std::string(30, 'a'));
    CopyName(name, "Zähler");
    EXPECT_EQ(NameOf(name), "Zähler");
    CopyName(name, std::string(40, 'x'));
    EXPECT_EQ(NameOf(name).size(), DBIMAXNAMELEN);
}

} // namespace
