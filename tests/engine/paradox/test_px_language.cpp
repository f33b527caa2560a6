// The text of Paradox tables is read in the code page of their language
// driver, which a level-3 table names only by its sort-order byte.

#include "engine/Dbi.h"
#include "engine/driver/Cursor.h"
#include "engine/paradox/PxHeader.h"
#include "engine/paradox/PxLayout.h"
#include "engine/paradox/PxTable.h"
#include "engine/state/EngineState.h"
#include "engine/test_px_support.h"
#include "engine/text/CodePage.h"

#include <gtest/gtest.h>

using namespace engine;
using namespace engine::paradox;

namespace {

struct TCursorGuard {
    hDBICur Cursor = nullptr;
    ~TCursorGuard() {
        if (Cursor)
            DbiCloseCursor(Cursor);
    }
};

void Put(std::vector<std::byte>& bytes, std::size_t at, std::initializer_list<int> values) {
    for (int v : values)
        bytes.at(at++) = static_cast<std::byte>(v);
}

// mtdemo/STORE (level 3) as a Russian shop would have it: sort-order byte
// 0xC0 and cp866 text in a field name, a value and a picture of its .VAL.
std::string CyrillicStore(const pxtest::TTempDir& dir, std::uint8_t sortOrder) {
    const std::string path = pxtest::CopyTable("leonhad-paradoxdriver/mtdemo/STORE.DB", dir);
    auto db = pxtest::ReadBytes(path);
    db.at(hdr::SortOrder) = static_cast<std::byte>(sortOrder);
    Put(db, 0xD6, {0x83, 0xAE, 0xE0, 0xAE, 0xA4}); // "Store City" -> "Город City"
    // Record 1, field 2 (after the key "A\0"): "Москва" over "Video Village".
    Put(db, 0xF5, {0x8C, 0xAE, 0xE1, 0xAA, 0xA2, 0xA0, 0, 0, 0, 0, 0, 0, 0});
    pxtest::WriteBytes(path, db);
    const std::string val = dir / "STORE.VAL";
    auto v = pxtest::ReadBytes(val);
    EXPECT_EQ(v.at(0x72), std::byte{'@'}) << "the picture of field 2 is not where it was";
    v.at(0x72) = std::byte{0x84}; // "!*@" -> "!*Д"
    pxtest::WriteBytes(val, v);
    return path;
}

} // namespace

TEST(PxLanguage, LevelThreeTextFollowsTheSortOrderByte) {
    PXTEST_NEED_FIXTURES();
    pxtest::TTempDir dir;
    const std::string path = CyrillicStore(dir, 0xC0);
    TCursorGuard g;
    std::string message;
    ASSERT_EQ(DbiOpenTable(path, "", dbiREADONLY, dbiOPENSHARED, {}, g.Cursor, &message),
              DBIERR_NONE)
        << message;
    CURProps p{};
    ASSERT_EQ(DbiGetCursorProps(g.Cursor, p), DBIERR_NONE);
    EXPECT_EQ(NameOf(p.szLangDriver), "cyrr");
    EXPECT_EQ(p.iCodePage, 866);
    EXPECT_EQ(g.Cursor->FieldNames().at(2), "Город City");
    std::vector<TValue> values;
    g.Cursor->ReadRecord(0, values);
    EXPECT_EQ(values.at(1).AsText(), "Москва");
    VCHKDesc check{};
    ASSERT_EQ(DbiGetVchkDesc(g.Cursor, 2, check), DBIERR_NONE);
    EXPECT_EQ(check.iFldNum, 2);
    EXPECT_EQ(NameOf(check.szPict), "!*Д");
}

// Bytes no driver writes fall back to the engine's LANGDRIVER setting, and
// a setting that names no known driver to cp437.
TEST(PxLanguage, UnknownSortOrderFallsBackToTheSettingThenCp437) {
    TPxHeader h;
    h.Version = 3;
    struct TCase {
        std::uint8_t SortOrder;
        const char* Setting;
        int CodePage;
        const char* Driver;
    } cases[] = {
        {0xC0, "DBWINUS0", 866, "cyrr"},   // known: the setting does not matter
        {0x00, "ANCYRR", 437, "ascii"},    // the DOS default is a driver too
        {0xB7, "DBWINUS0", 437, "intl"},   //
        {0x8F, "DBWINUS0", 852, "polish"}, //
        {0x77, "ANCYRR", 1251, "ANCYRR"},  // unknown: the setting's driver
        {0x77, "DB866RU0", 866, "DB866RU0"},
        {0x77, "no such driver", 437, ""}, // and then cp437
        {0x77, "", 437, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.SortOrder) + " " + c.Setting);
        h.SortOrder = c.SortOrder;
        ChooseTextCodePage(h, c.Setting);
        EXPECT_EQ(h.CodePage, c.CodePage);
        EXPECT_EQ(h.LanguageDriver, c.Driver);
        EXPECT_FALSE(h.CodePageAssumed);
    }
    // From level 4 the stored code page decides; the byte does not.
    h.Version = 0x09;
    h.HasExtension = true;
    h.CodePageWord = 1252;
    h.SortOrderName = "ANSII850";
    h.SortOrder = 0xC0;
    ChooseTextCodePage(h, "ANCYRR");
    EXPECT_EQ(h.CodePage, 1252);
    EXPECT_EQ(h.LanguageDriver, "ANSII850");
}

TEST(PxLanguage, AnUnknownLevelThreeByteUsesTheEngineSetting) {
    PXTEST_NEED_FIXTURES();
    pxtest::TTempDir dir;
    const std::string path = CyrillicStore(dir, 0x77);
    const std::string setting = TEngineState::Instance().Config().LangDriver;
    const int expected = TCodePage::ForLanguageDriver(setting);
    auto table = TPxTable::Open(path);
    EXPECT_EQ(table->Header().CodePage, expected != 0 ? expected : 437);
    EXPECT_EQ(table->Header().LanguageDriver, expected != 0 ? setting : "");
}
