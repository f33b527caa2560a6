#include "engine/io/PathResolve.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using engine::FindCompanion;
using engine::ResolvePath;

namespace {

class PathResolve : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/morkaline-path-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        FDir = pattern;
    }
    void TearDown() override { std::system(("rm -rf '" + FDir + "'").c_str()); }
    void Touch(const std::string& name) { std::ofstream(FDir + "/" + name) << "x"; }
    std::string FDir;
};

TEST_F(PathResolve, UpperCaseNamesFindFilesOfAnyCase) {
    ::mkdir((FDir + "/Sub").c_str(), 0755);
    Touch("Sub/orders.db");
    EXPECT_EQ(ResolvePath(FDir + "/SUB/ORDERS.DB"), FDir + "/Sub/orders.db");
    EXPECT_EQ(ResolvePath(FDir + "/Sub/orders.db"), FDir + "/Sub/orders.db");
    EXPECT_FALSE(ResolvePath(FDir + "/SUB/ITEMS.DB"));
    EXPECT_EQ(FindCompanion(FDir + "/SUB/ORDERS.DB", ".PX"), std::nullopt);
}

TEST_F(PathResolve, NamesDifferingOnlyInCaseResolveToTheFirstInNameOrder) {
    Touch("parts.DB");
    Touch("PARTS.db");
    EXPECT_EQ(ResolvePath(FDir + "/Parts.Db"), FDir + "/PARTS.db");
}

// The folder listings are cached: files made or removed after a lookup must
// still be seen at once.
TEST_F(PathResolve, FilesMadeOrRemovedAfterALookupAreSeen) {
    Touch("a.db");
    EXPECT_EQ(ResolvePath(FDir + "/A.DB"), FDir + "/a.db");
    EXPECT_FALSE(FindCompanion(FDir + "/A.DB", ".PX"));
    Touch("a.px");
    EXPECT_EQ(FindCompanion(FDir + "/A.DB", ".PX"), FDir + "/a.px");
    std::remove((FDir + "/a.px").c_str());
    Touch("A.Px");
    EXPECT_EQ(FindCompanion(FDir + "/A.DB", ".PX"), FDir + "/A.Px");
    std::remove((FDir + "/a.db").c_str());
    EXPECT_FALSE(ResolvePath(FDir + "/A.DB"));
}

} // namespace

#include "engine/components/Table.h"
#include "engine/dbase/DbfCreate.h"
#include "engine/io/NameCase.h"
#include "engine/paradox/PxCreate.h"

namespace {

// As the program's upper-casing gives them, full mappings included.
TEST(NameCase, UpperCasesAllOfUnicode) {
    const std::pair<const char*, const char*> Cases[] = {
        {"orders.db", "ORDERS.DB"},
        {"Dätenbänk", "DÄTENBÄNK"},
        {"Straße", "STRASSE"},
        {"Заказы ёж", "ЗАКАЗЫ ЁЖ"},
        {"Πελάτες", "ΠΕΛΆΤΕΣ"}, // final sigma and a letter with its accent
        {"σς", "ΣΣ"},
        {"ΐ", "\u0399\u0308\u0301"}, // one letter, three characters upper
        {"ᾳᾷ", "ΑΙΑ͂Ι"},              // iota below becomes a capital iota
        {"ﬁle", "FILE"},
        {"ǅ", "Ǆ"},       // title case
        {"𐐨", "𐐀"},       // outside the first plane
        {"\xC3", "\xC3"}, // a cut-off sequence stays as it is
        {"a\xFF"
         "b",
         "A\xFF"
         "B"},
        {"\xC0\xAF", "\xC0\xAF"}, // an overlong '/' is no slash
    };
    for (const auto& [Name, Upper] : Cases)
        EXPECT_EQ(engine::UpperName(Name), Upper) << Name;
}

TEST_F(PathResolve, NamesInGermanRussianAndGreekFindTheirFilesInUpperCase) {
    for (const char* Folder : {"Dätenbänk", "Dätenbänk/Straße", "Данные", "Данные/Ελληνικά"})
        ASSERT_EQ(::mkdir((FDir + "/" + Folder).c_str(), 0755), 0) << Folder;
    Touch("Dätenbänk/Straße/Kunden_ä.db");
    Touch("Dätenbänk/Straße/kunden_Ä.px");
    Touch("Данные/Ελληνικά/Πελάτες.db");
    Touch("Данные/заказы.dbf");

    const std::pair<std::string, std::string> Cases[] = {
        {"/DÄTENBÄNK/STRASSE/KUNDEN_Ä.DB", "/Dätenbänk/Straße/Kunden_ä.db"},
        {"/ДАННЫЕ/ΕΛΛΗΝΙΚΆ/ΠΕΛΆΤΕΣ.DB", "/Данные/Ελληνικά/Πελάτες.db"},
        {"/ДАННЫЕ/ЗАКАЗЫ.DBF", "/Данные/заказы.dbf"},
        {"/данные/ЗаКаЗы.DbF", "/Данные/заказы.dbf"},
    };
    for (const auto& [Asked, Found] : Cases)
        EXPECT_EQ(ResolvePath(FDir + Asked), FDir + Found) << Asked;
    EXPECT_EQ(FindCompanion(FDir + "/Dätenbänk/Straße/KUNDEN_Ä.DB", ".PX"),
              FDir + "/Dätenbänk/Straße/kunden_Ä.px");
    EXPECT_FALSE(ResolvePath(FDir + "/ДАННЫЕ/ЗАКАЗ.DBF"));
    EXPECT_FALSE(ResolvePath(FDir + "/DATENBANK/STRASSE/KUNDEN_A.DB")) << "no accents dropped";
}

// Both drivers, with their companions (key, memo and index files), through the
// upper-cased names the program passes: written, then read back.
TEST_F(PathResolve, TablesOfBothDriversWorkThroughUpperCasedUnicodeNames) {
    for (const char* Folder : {"Dätenbänk", "Dätenbänk/Данные", "Dätenbänk/Данные/Ελληνικά"})
        ASSERT_EQ(::mkdir((FDir + "/" + Folder).c_str(), 0755), 0) << Folder;
    const std::string Folder = FDir + "/Dätenbänk/Данные/Ελληνικά";
    const std::string Upper = FDir + "/DÄTENBÄNK/ДАННЫЕ/ΕΛΛΗΝΙΚΆ";

    engine::paradox::TPxTableShape Paradox;
    Paradox.Level = 70;
    Paradox.Fields = {{"Nr", 'I', 0}, {"Notiz", 'M', 20}};
    Paradox.KeyFields = 1;
    engine::paradox::CreatePxTable(Folder + "/Straße.db", Paradox);

    engine::dbase::TDbfTableShape DBase;
    DBase.Level = 4;
    DBase.Fields = {{"NR", 'N', 5}, {"NOTIZ", 'M'}};
    DBase.Tags = {{"NR", "NR"}};
    engine::dbase::CreateDbfTable(Folder + "/Πελάτες.dbf", DBase);

    const std::string Memo(300, 'x');
    for (const std::string& Name : {Upper + "/STRASSE.DB", Upper + "/ΠΕΛΆΤΕΣ.DBF"}) {
        SCOPED_TRACE(Name);
        engine::TTable Table;
        Table.SetTableName(Name);
        ASSERT_NO_THROW(Table.Open());
        Table.Append();
        Table.Fields(0).SetAsString("7");
        Table.Fields(1).SetAsString(Memo);
        ASSERT_NO_THROW(Table.Post());
        Table.Close();
        ASSERT_NO_THROW(Table.Open());
        ASSERT_EQ(Table.RecordCount(), 1u);
        Table.First();
        EXPECT_EQ(Table.Fields(1).AsString(), Memo);
    }
}

} // namespace
