// Queries over the fixture tables through TQuery: Local SQL naming, typed
// values, NULLs and dates, the primary key search, and refusals.

#include "engine/components/DatabaseError.h"
#include "engine/components/Query.h"
#include "engine/components/Table.h"
#include "engine/components/test_components_support.h"
#include "engine/io/PathResolve.h"
#include "engine/sql/LocalSql.h"
#include "engine/sql/SqlConnection.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <sqlite3.h>
#include <string>
#include <vector>

using namespace engine;

namespace {

std::int64_t Count(const std::string& sql) {
    TQuery q;
    q.SetSQL({sql});
    q.Open();
    EXPECT_EQ(q.RecordCount(), 1u) << sql;
    return q.Fields(0).Value().AsInt();
}

std::string QueryPlan(const std::string& sql) {
    TSqlConnection c(TEngineState::Instance().WorkingDirectory());
    auto s = c.Prepare("EXPLAIN QUERY PLAN " + sql);
    std::string plan;
    while (s->Step())
        plan +=
            std::string(reinterpret_cast<const char*>(sqlite3_column_text(s->Handle(), 3))) + "\n";
    return plan;
}

class SqlQuery : public ::testing::Test {
protected:
    void SetUp() override {
        PXTEST_NEED_FIXTURES();
        FDir.emplace(pxtest::Fixture("leonhad-paradoxdriver/db"));
    }
    std::optional<comptest::TWorkingDirectory> FDir;
};

} // namespace

TEST_F(SqlQuery, TablesAreNamedAsLocalSqlNamesThem) {
    TTable orders;
    orders.SetTableName("ORDERS.DB");
    orders.Open();
    auto total = static_cast<std::int64_t>(orders.RecordCount());
    ASSERT_GT(total, 0);
    std::string absolute = pxtest::Fixture("leonhad-paradoxdriver/db/ORDERS.DB");
    const std::vector<std::string> forms = {
        "SELECT COUNT(*) FROM ORDERS.DB",
        "SELECT COUNT(*) FROM ORDERS",
        "select count(*) from orders.db",
        "SELECT COUNT(*) FROM 'ORDERS.DB'",
        "SELECT COUNT(*) FROM \"Orders.Db\"",
        "SELECT COUNT(*) FROM \"" + absolute + "\"",
        "SELECT COUNT(*) FROM '../db/ORDERS.DB' O",
        "SELECT COUNT(*) FROM ORDERS.DB AS O WHERE O.\"Order No\" >= 0",
        "SELECT COUNT(*) FROM ORDERS.DB WHERE ORDERS.\"Ship VIA\" IS NOT NULL OR 1",
        "SELECT COUNT(*) FROM (SELECT * FROM ORDERS.DB)",
    };
    for (const auto& sql : forms)
        EXPECT_EQ(Count(sql), total) << sql;
}

TEST_F(SqlQuery, ColumnsWithBlanksAndTypedValues) {
    TQuery q;
    q.SetSQL({"SELECT \"Order No\", \"Sale Date\", \"Ship VIA\", \"Total Invoice\"",
              "FROM ORDERS.DB WHERE \"Order No\" = 1001"});
    q.Open();
    ASSERT_EQ(q.RecordCount(), 1u);
    EXPECT_EQ(q.FieldDefs()[1].DataType, TFieldType::ftDate);
    EXPECT_EQ(q.FieldDefs()[2].DataType, TFieldType::ftString);
    EXPECT_EQ(q.FieldDefs()[2].Size, 7);
    EXPECT_EQ(q.FieldDefs()[3].DataType, TFieldType::ftCurrency);
    EXPECT_EQ(q.FieldByName("Sale Date").AsString(), "1988-04-03");
    EXPECT_EQ(q.FieldByName("Sale Date").Value().Kind(), TValueKind::Date);
    EXPECT_EQ(q.FieldByName("Ship VIA").AsString(), "UPS");
    EXPECT_EQ(q.FieldByName("Total Invoice").Value().AsFloat(), 7320.0);
}

TEST_F(SqlQuery, NullsAndDatesCompareAsTheyShould) {
    comptest::TWorkingDirectory dir(pxtest::Fixture("leonhad-paradoxdriver/fields"));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM date7 WHERE DATE IS NULL"), 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM date7 WHERE DATE > '2018-01-01'"), 2);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM date7 WHERE DATE BETWEEN '2018-01-01' AND '2018-01-31'"),
              3);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM date7 WHERE TIME < '10:00:00'"), 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM date7 WHERE strftime('%m', DATE) = '02'"), 1);

    TQuery q;
    q.SetSQL({"SELECT DATE, TIME FROM date7.db ORDER BY DATE"});
    q.Open();
    std::vector<std::string> seen;
    for (q.First(); !q.Eof(); q.Next())
        seen.push_back(q.Fields(0).AsString());
    EXPECT_EQ(seen, (std::vector<std::string>{"", "2018-01-01", "2018-01-01", "2018-01-02",
                                              "2018-02-01"}));
    q.First();
    EXPECT_TRUE(q.Fields(0).IsNull());
    EXPECT_EQ(q.Fields(1).Value().Kind(), TValueKind::Time);
    EXPECT_EQ(q.Fields(1).Value().AsTime(), 10 * 3600 * 1000);
}

TEST_F(SqlQuery, BcdStaysExactAndComparesAsANumber) {
    comptest::TWorkingDirectory dir(pxtest::Fixture("steinm-pxlib"));
    TQuery q;
    q.SetSQL({"SELECT BCD FROM TypSammlung.DB WHERE BCD > 13 ORDER BY BCD"});
    q.Open();
    ASSERT_EQ(q.RecordCount(), 2u);
    EXPECT_EQ(q.Fields(0).DataType(), TFieldType::ftBCD);
    EXPECT_EQ(q.Fields(0).Value().Kind(), TValueKind::Bcd);
    EXPECT_EQ(q.Fields(0).AsString(), "13.123457");
    q.Next();
    EXPECT_EQ(q.Fields(0).AsString(), "40.000000");
}

TEST_F(SqlQuery, KeyEqualityUsesThePrimaryIndex) {
    comptest::TWorkingDirectory dir(pxtest::Fixture("leonhad-paradoxdriver"));
    // Number keys by binary search, alpha keys through the key map: the same
    // answers as a plain scan (the '|| ''' and '+ 0' keep SQLite off the key).
    struct TCase {
        const char* Keyed;
        const char* Scanned;
    } cases[] = {
        {"FROM 'geog/County.DB' WHERE CountyID = 5",
         "FROM 'geog/County.DB' WHERE CountyID + 0 = 5"},
        {"FROM 'geog/County.DB' WHERE CountyID = '5'",
         "FROM 'geog/County.DB' WHERE CountyID + 0 = 5"},
        {"FROM 'geog/County.DB' WHERE CountyID IN (1, 2, 3000, 99999)",
         "FROM 'geog/County.DB' WHERE CountyID + 0 IN (1, 2, 3000, 99999)"},
        {"FROM 'geog/County.DB' WHERE CountyID = 5.5", "FROM 'geog/County.DB' WHERE 0"},
        {"FROM 'geog/County.DB' WHERE CountyID = 'x'", "FROM 'geog/County.DB' WHERE 0"},
        {"FROM 'areas/ZIPCODES.DB' WHERE Zip = '10001'",
         "FROM 'areas/ZIPCODES.DB' WHERE Zip || '' = '10001'"},
        {"FROM 'db/ORDERS.DB' WHERE \"Order No\" = 1005",
         "FROM 'db/ORDERS.DB' WHERE \"Order No\" + 0 = 1005"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Count(std::string("SELECT COUNT(*) ") + c.Keyed),
                  Count(std::string("SELECT COUNT(*) ") + c.Scanned))
            << c.Keyed;
    EXPECT_EQ(Count("SELECT COUNT(*) FROM 'geog/County.DB' WHERE CountyID = 5"), 1);

    std::string plan = QueryPlan("SELECT * FROM 'db/ORDERS.DB' O, 'db/ORDERS.DB' P "
                                 "WHERE P.\"Order No\" = O.\"Order No\" + 1");
    EXPECT_NE(plan.find("INDEX 1"), std::string::npos) << plan;
    EXPECT_EQ(Count("SELECT COUNT(*) FROM 'db/ORDERS.DB' O, 'db/ORDERS.DB' P "
                    "WHERE P.\"Order No\" = O.\"Order No\" + 1"),
              Count("SELECT COUNT(*) FROM 'db/ORDERS.DB' O, 'db/ORDERS.DB' P "
                    "WHERE P.\"Order No\" + 0 = O.\"Order No\" + 1"));
}

TEST_F(SqlQuery, AQueryIsAReadOnlyDataSet) {
    TQuery q;
    q.SetSQL({"", "SELECT \"Order No\" AS N, LENGTH(\"Ship VIA\") AS L, \"Order No\" * 2 AS Twice",
              "FROM ORDERS.DB ORDER BY N DESCENDING"});
    q.Open();
    ASSERT_GT(q.RecordCount(), 2u);
    double first = q.Fields(0).Value().AsFloat();
    q.Next();
    EXPECT_LT(q.Fields(0).Value().AsFloat(), first);
    EXPECT_EQ(q.Fields(0).DataType(), TFieldType::ftFloat);
    EXPECT_EQ(q.Fields(1).DataType(), TFieldType::ftInteger);
    EXPECT_EQ(q.Fields(2).DataType(), TFieldType::ftFloat);
    EXPECT_EQ(q.Fields(2).Value().AsFloat(), 2 * q.Fields(0).Value().AsFloat());
    q.Last();
    EXPECT_TRUE(q.Eof());
    EXPECT_THROW(q.Edit(), EDatabaseError);
    EXPECT_THROW(q.SetSQL({"SELECT 1"}), EDatabaseError);
    q.Close();
    q.SetSQL({"SELECT * FROM ORDERS.DB WHERE 0"});
    q.Open();
    EXPECT_EQ(q.RecordCount(), 0u);
    EXPECT_TRUE(q.Eof());
}

TEST_F(SqlQuery, FailuresAreClearDatabaseErrors) {
    struct TCase {
        const char* Sql;
        const char* Message;
    } cases[] = {
        {"SELECT * FROM NOPE.DB", "no such table: NOPE.DB"},
        {"SELECT * FROM ORDERS.DB WHERE", "incomplete input"},
        {"SELEKT 1", "syntax error"},
        {"SELECT nosuchcolumn FROM ORDERS.DB", "no such column: nosuchcolumn"},
        {"SELECT * FROM ORDERS.DB LIMIT 'x'", "datatype mismatch"},
        {"DELETE FROM ORDERS.DB", "may not be modified"},
        {"UPDATE \"ORDERS.DB\" SET Terms = 'x'", "may not be modified"},
        {"INSERT INTO \"ORDERS.DB\" (Terms) VALUES ('x')", "not authorized"},
        {"CREATE TABLE t(a)", "not authorized"},
        {"ATTACH DATABASE 'x.sqlite' AS x", "not authorized"},
        {"PRAGMA writable_schema = 1", "not authorized"},
        {"SELECT load_extension('libc.so.6')", "not authorized"},
        {"SELECT 1; SELECT 2", "only one statement"},
        {"   ", "No SQL statement"},
    };
    for (const auto& c : cases)
        EXPECT_NE(comptest::QueryError(c.Sql).find(c.Message), std::string::npos)
            << c.Sql << " gave: " << comptest::QueryError(c.Sql);
}

TEST_F(SqlQuery, EveryFixtureTableReadsInFullOrFailsCleanly) {
    // Damaged and protected tables must give an error, never a crash; the
    // others give as many rows as the cursor counts, every column read.
    int read = 0;
    for (const auto& entry :
         std::filesystem::recursive_directory_iterator(pxtest::FixtureRoot() / "paradox")) {
        if (UpperAscii(entry.path().extension().string()) != ".DB")
            continue;
        std::string path = entry.path().generic_string();
        std::optional<std::size_t> count;
        try {
            TTable t;
            t.SetTableName(path);
            t.SetReadOnly(true);
            t.Open();
            count = t.RecordCount();
        } catch (const EDatabaseError&) {
        }
        try {
            TSqlConnection c("/");
            auto s = c.Prepare("SELECT * FROM " + QuoteSqlIdentifier(path));
            std::vector<TValue> row;
            std::size_t rows = 0;
            while (s->Step()) {
                s->ReadRow(row);
                ++rows;
            }
            ASSERT_TRUE(count.has_value()) << path << " reads by SQL but not as a table";
            EXPECT_EQ(rows, *count) << path;
            ++read;
        } catch (const TEngineError& e) {
            EXPECT_GT(std::string(e.what()).size(), 0u) << path;
        }
    }
    EXPECT_GT(read, 40);
}

namespace {

// Every row of a query as text, read forwards.
std::vector<std::string> Rows(TQuery& q) {
    std::vector<std::string> rows;
    for (q.First(); !q.Eof(); q.Next()) {
        std::string row;
        for (std::size_t i = 0; i < q.FieldCount(); ++i)
            row += q.Fields(i).AsString() + "|";
        rows.push_back(row);
    }
    return rows;
}

} // namespace

TEST_F(SqlQuery, AUniDirectionalQueryGivesTheRowsABufferedOneGives) {
    // Wrappable texts and ones the count must step through (a comment after
    // the semicolon), expression columns, their text shortest first, ordering,
    // an empty result.
    const std::vector<std::string> texts = {
        "SELECT * FROM ORDERS.DB",
        "SELECT \"Order No\", UPPER(\"Ship VIA\") AS V FROM ORDERS.DB ORDER BY V, 1 DESC",
        "SELECT * FROM ORDERS.DB WHERE \"Order No\" > 1010 ; -- the latest",
        "SELECT \"Ship VIA\" || '.' FROM ORDERS.DB ORDER BY LENGTH(\"Ship VIA\")",
        "SELECT 'x' || \"Ship VIA\" AS V, \"Ship VIA\" || 'y' AS V FROM ORDERS.DB "
        "ORDER BY LENGTH(\"Ship VIA\"); -- twice the same name",
        "SELECT * FROM ORDERS.DB WHERE 0;",
        "SELECT COUNT(*) FROM ORDERS.DB",
    };
    for (const auto& text : texts) {
        TQuery buffered;
        buffered.SetSQL({text});
        buffered.Open();
        TQuery streamed;
        streamed.SetUniDirectional(true);
        streamed.SetSQL({text});
        streamed.Open();
        EXPECT_EQ(streamed.RecordCount(), buffered.RecordCount()) << text;
        ASSERT_EQ(streamed.FieldCount(), buffered.FieldCount()) << text;
        for (std::size_t i = 0; i < streamed.FieldCount(); ++i) {
            EXPECT_EQ(streamed.Fields(i).DataType(), buffered.Fields(i).DataType()) << text;
            EXPECT_EQ(streamed.Fields(i).Size(), buffered.Fields(i).Size()) << text << " " << i;
        }
        const auto rows = Rows(buffered);
        EXPECT_EQ(Rows(streamed), rows) << text;
        if (rows.size() < 3)
            continue;
        // Going back runs it again; going forward skips to the row asked for.
        streamed.Last();
        streamed.MoveBy(-2);
        buffered.Last();
        buffered.MoveBy(-2);
        EXPECT_EQ(streamed.Fields(0).AsString(), buffered.Fields(0).AsString()) << text;
        std::vector<TValue> at, expected;
        streamed.ReadRecordAt(1, at);
        buffered.ReadRecordAt(1, expected);
        EXPECT_EQ(at, expected) << text;
        EXPECT_THROW(streamed.ReadRecordAt(rows.size(), at), EDatabaseError) << text;
    }
    // A query that fails opens nothing, with the message a buffered one gives.
    TQuery q;
    q.SetUniDirectional(true);
    q.SetSQL({"SELECT * FROM NOPE.DB"});
    try {
        q.Open();
        ADD_FAILURE() << "opened";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.what(), comptest::QueryError("SELECT * FROM NOPE.DB"));
    }
    EXPECT_FALSE(q.Active());
    q.SetSQL({"SELECT 1"});
    q.Open();
    EXPECT_THROW(q.SetUniDirectional(false), EDatabaseError);
    EXPECT_THROW(q.SetDatabaseName("/"), EDatabaseError);
}

TEST_F(SqlQuery, BareTableNamesResolveInTheQuerysDatabaseFolder) {
    const std::string fields = pxtest::Fixture("leonhad-paradoxdriver/fields");
    for (const bool streamed : {false, true}) {
        TQuery q;
        q.SetUniDirectional(streamed);
        q.SetDatabaseName(fields);
        q.SetSQL({"SELECT COUNT(*) FROM date7"});
        q.Open();
        EXPECT_EQ(q.Fields(0).Value().AsInt(), 5) << streamed;
        q.Close();
        // The session's folder (ORDERS.DB's) is not looked in, nor changed.
        q.SetSQL({"SELECT * FROM ORDERS.DB"});
        EXPECT_THROW(q.Open(), EDatabaseError) << streamed;
        EXPECT_EQ(TEngineState::Instance().WorkingDirectory(),
                  pxtest::Fixture("leonhad-paradoxdriver/db"));
    }
}
