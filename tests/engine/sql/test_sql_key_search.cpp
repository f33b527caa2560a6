// A number key is searched through the primary index and SQLite does not
// check the records found again, so the search must find exactly the records
// SQLite holds equal: values of every storage class, integers a double cannot
// hold, NULL keys beside the value that stands for them, keys numbered one
// after another (found by their distance from the first), and both the first
// searches of a statement (which read the records) and the later ones (which
// read the keys kept in memory).

#include "engine/paradox/PxCreate.h"
#include "engine/paradox/PxWriter.h"
#include "engine/sql/SqlConnection.h"
#include "engine/test_px_support.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <string>
#include <vector>

using namespace engine;
using namespace engine::paradox;

namespace {

// Rows of a result as text, NULL as "-".
std::vector<std::string> Rows(sqlite3_stmt* s) {
    std::vector<std::string> rows;
    while (sqlite3_step(s) == SQLITE_ROW) {
        std::string row;
        for (int c = 0; c < sqlite3_column_count(s); ++c) {
            const auto* t = sqlite3_column_text(s, c);
            row += (c ? "|" : "") + (t ? std::string(reinterpret_cast<const char*>(t)) : "-");
        }
        rows.push_back(row);
    }
    return rows;
}

struct TKeyCase {
    const char* Name;
    char Type;           // of the key field
    const char* SqlType; // of the reference's column
    std::vector<TValue> Keys;
    const char* Probes; // the VALUES of the probe list
};

} // namespace

TEST(SqlKeySearch, FindsExactlyWhatSqliteHoldsEqual) {
    std::vector<TKeyCase> cases = {
        {"INTS",
         'I',
         "INTEGER",
         {TValue(), TValue::Int(-2147483647), TValue::Int(-5), TValue::Int(0), TValue::Int(7),
          TValue::Int(2147483647)},
         "(NULL), (-9223372036854775808), (-2147483647), (-5), (0), (7), (7.0), (7.5), ('7'), "
         "(' 7'), ('7.0'), (x'07'), (8), (2147483647), (2147483648), (9007199254740993), "
         "(1e300), (-1e999)"},
        {"RUN",
         'I',
         "INTEGER",
         {TValue::Int(3), TValue::Int(4), TValue::Int(5), TValue::Int(6), TValue::Int(7),
          TValue::Int(8)},
         "(NULL), (-9223372036854775808), (-9223372036854775807), (2), (3), (5), (5.0), (5.5), "
         "('5'), (x'05'), (8), (9), (4294967299), (9223372036854775807), (1e300)"},
        {"REALS",
         'N',
         "REAL",
         {TValue(), TValue::Float(-1e300), TValue::Float(-0.5), TValue::Float(0),
          TValue::Float(0.5), TValue::Float(7), TValue::Float(9007199254740992.0),
          TValue::Float(1e300)},
         "(NULL), (-1e999), (-1e300), (-0.5), (0), (0.0), (-0.0), (0.5), ('0.5'), (x'00'), "
         "(7), ('7'), (7.25), (9007199254740992), (9007199254740993), (9007199254740992.0), "
         "(-9223372036854775808), (1e300), (1e999)"},
    };
    const pxtest::TTempDir dir("morkaline-key-search-");
    for (const auto& c : cases) {
        const std::string path = (dir.Path() / (std::string(c.Name) + ".DB")).string();
        TPxTableShape shape;
        shape.KeyFields = 1;
        shape.Fields = {{"K", c.Type, 0}, {"NOTE", 'A', 10}};
        CreatePxTable(path, shape);
        sqlite3* reference = nullptr;
        ASSERT_EQ(sqlite3_open(":memory:", &reference), SQLITE_OK);
        const std::string create =
            std::string("CREATE TABLE ") + c.Name + "(K " + c.SqlType + ", NOTE TEXT)";
        ASSERT_EQ(sqlite3_exec(reference, create.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        {
            auto writer = TPxWriter::Open(path);
            for (std::size_t i = 0; i < c.Keys.size(); ++i) {
                const std::string note = "n" + std::to_string(i);
                writer->Insert({c.Keys[i], TValue::Text(note)});
                sqlite3_stmt* insert = nullptr;
                const std::string sql = std::string("INSERT INTO ") + c.Name + " VALUES(?, ?)";
                sqlite3_prepare_v2(reference, sql.c_str(), -1, &insert, nullptr);
                if (c.Keys[i].IsNull())
                    sqlite3_bind_null(insert, 1);
                else if (c.Type == 'I')
                    sqlite3_bind_int64(insert, 1, c.Keys[i].AsInt());
                else
                    sqlite3_bind_double(insert, 1, c.Keys[i].AsFloat());
                sqlite3_bind_text(insert, 2, note.c_str(), -1, SQLITE_TRANSIENT);
                ASSERT_EQ(sqlite3_step(insert), SQLITE_DONE);
                sqlite3_finalize(insert);
            }
        }
        // Twice over, so that the later probes are past the searches that
        // read the records.
        const std::string query = std::string("WITH P(V) AS (VALUES ") + c.Probes + ", " +
                                  c.Probes + ") SELECT quote(P.V), T.NOTE FROM P JOIN " + c.Name +
                                  ".DB" + " T ON T.K = P.V ORDER BY 1, 2";
        std::string native = query;
        native.replace(native.find(".DB"), 3, "");
        TSqlConnection connection(dir.Path().string());
        const auto plan = connection.Prepare("EXPLAIN QUERY PLAN " + query);
        std::string steps;
        while (plan->Step())
            steps += reinterpret_cast<const char*>(sqlite3_column_text(plan->Handle(), 3));
        EXPECT_NE(steps.find("INDEX 1"), std::string::npos) << c.Name << ": " << steps;
        const auto statement = connection.Prepare(query);
        sqlite3_stmt* expected = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(reference, native.c_str(), -1, &expected, nullptr), SQLITE_OK)
            << sqlite3_errmsg(reference);
        const auto want = Rows(expected);
        EXPECT_EQ(Rows(statement->Handle()), want) << c.Name;
        EXPECT_GT(want.size(), 6u) << c.Name; // the probes do find records
        sqlite3_finalize(expected);
        sqlite3_close(reference);
    }
}
