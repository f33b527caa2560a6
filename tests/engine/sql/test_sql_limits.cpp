// No query runs unbounded: one that would run forever, or build a value or a
// text too large, stops at its limit with a message that names the limit.

#include "engine/EngineError.h"
#include "engine/components/Query.h"
#include "engine/sql/SqlConnection.h"

#include <chrono>
#include <gtest/gtest.h>
#include <string>

using namespace engine;

namespace {

// The error a query ends with, and how long it took to get there.
struct TOutcome {
    std::string Error;
    double Seconds = 0;
};

TOutcome RunQuery(const std::string& sql, const TSqlLimits& limits) {
    const auto start = std::chrono::steady_clock::now();
    TOutcome out;
    try {
        TSqlConnection connection(".", limits);
        auto statement = connection.Prepare(sql);
        while (statement->Step()) {
        }
        out.Error = "(ran to its end)";
    } catch (const TEngineError& e) {
        out.Error = e.what();
    }
    out.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    TSqlConnection restore(".", TSqlLimits{}); // the heap limit is the process's
    return out;
}

const std::string Endless =
    "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT max(x) FROM c";

TEST(SqlLimits, AQueryStopsAtEachLimitAndSaysWhich) {
    TSqlLimits quick;
    quick.Time = std::chrono::milliseconds(300);
    TSqlLimits smallHeap;
    smallHeap.MemoryBytes = 32 << 20;
    struct TCase {
        const char* Name;
        std::string Sql;
        TSqlLimits Limits;
        const char* Says;
    };
    const TCase cases[] = {
        {"a recursion without end", Endless, quick, "time limit of 0 s"},
        {"a huge blob", "SELECT length(zeroblob(1e9))", TSqlLimits{}, "at most 128 MB"},
        {"a huge text", "SELECT length(hex(zeroblob(100000000)))", TSqlLimits{}, "at most 128 MB"},
        {"a huge statement", "SELECT '" + std::string(5 << 20, 'x') + "'", TSqlLimits{},
         "the query text 4 MB"},
        {"a text that outgrows the heap",
         "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 40000) "
         "SELECT length(group_concat(hex(zeroblob(1000)))) FROM c",
         smallHeap, "more memory than its limit of 32 MB"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const TOutcome out = RunQuery(c.Sql, c.Limits);
        EXPECT_NE(out.Error.find(c.Says), std::string::npos) << out.Error;
        EXPECT_LT(out.Seconds, 10.0);
    }
    // The time is the query's whole run, not a step's.
    const TOutcome endless = RunQuery(Endless, quick);
    EXPECT_GE(endless.Seconds, 0.3);
}

TEST(SqlLimits, AQueryCanBeCutAfterItsFirstRows) {
    TQuery q;
    q.SetSQL({"WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT x FROM c"});
    q.SetMaxRows(2);
    q.Open();
    EXPECT_EQ(q.RecordCount(), 2u);
    EXPECT_TRUE(q.RowsCut());
    q.Close();
    q.SetSQL({"SELECT 1 UNION ALL SELECT 2"});
    q.Open();
    EXPECT_EQ(q.RecordCount(), 2u);
    EXPECT_FALSE(q.RowsCut());
}

} // namespace
