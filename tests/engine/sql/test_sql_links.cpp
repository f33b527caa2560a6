// A table named by its bare file name is a table of the query's folder: a
// link there that leads to a table elsewhere is not followed. A quoted path
// names any table, wherever it is.

#include "engine/EngineError.h"
#include "engine/components/Query.h"
#include "engine/components/Table.h"
#include "engine/components/test_components_support.h"
#include "engine/paradox/PxCreate.h"
#include "engine/paradox/PxWriter.h"
#include "engine/sql/SqlConnection.h"
#include "engine/test_px_support.h"

#include <filesystem>

using namespace engine;
namespace fs = std::filesystem;

namespace {

std::string MakeTable(const fs::path& path, int id) {
    paradox::TPxTableShape shape;
    shape.Level = 70;
    shape.Fields = {{"Id", 'I', 0}};
    paradox::CreatePxTable(path.string(), shape);
    TTable t;
    t.SetTableName(path.string());
    t.Open();
    t.Append();
    t.FieldByName("Id").SetValue(TValue::Int(id));
    t.Post();
    return path.string();
}

TEST(SqlLinks, BareNamesStayInTheFolderQuotedPathsGoAnywhere) {
    pxtest::TTempDir folder, elsewhere;
    MakeTable(folder.Path() / "HERE.DB", 1);
    const std::string outside = MakeTable(elsewhere.Path() / "SECRET.DB", 2);
    fs::create_symlink(outside, folder.Path() / "link.db");
    fs::create_symlink(folder.Path() / "HERE.DB", folder.Path() / "alias.db");
    comptest::TWorkingDirectory dir(folder.Path().string());

    struct TCase {
        std::string Sql;
        const char* Says; // a part of the error, or "(ran)"
    } cases[] = {
        {"SELECT * FROM link", "outside"},
        {"SELECT * FROM link.db", "outside"},
        {"SELECT * FROM 'link.db'", "outside"},
        {"SELECT * FROM alias", "(ran)"}, // a link that stays in the folder
        {"SELECT * FROM HERE", "(ran)"},
        {"SELECT * FROM \"" + outside + "\"", "(ran)"},
        {"SELECT * FROM \"" + (folder.Path() / "link.db").string() + "\"", "(ran)"},
    };
    for (const TCase& c : cases) {
        const std::string error = comptest::QueryError(c.Sql);
        EXPECT_NE(error.find(c.Says), std::string::npos) << c.Sql << " gave: " << error;
    }
}

} // namespace

namespace {

// A query that reads a table while another writer commits to it ends with an
// error that says so, never with rows from before and after the commit mixed.
TEST(SqlConcurrency, ACommitDuringAScanEndsTheQueryWithAClearError) {
    pxtest::TTempDir folder;
    paradox::TPxTableShape shape;
    shape.Level = 70;
    shape.Fields = {{"Id", 'I', 0}, {"Pad", 'A', 200}};
    shape.KeyFields = 1;
    const std::string path = folder / "BIG.DB";
    paradox::CreatePxTable(path, shape);
    {
        auto writer = paradox::TPxWriter::Open(path);
        writer->BeginBatch();
        for (int id = 10; id < 10 + 2000; ++id) // far more than one read of blocks
            writer->Insert({TValue::Int(id), TValue::Text(std::string(150, 'p'))});
        writer->CommitBatch();
    }
    TTable t;
    t.SetTableName(path);
    t.Open();
    comptest::TWorkingDirectory dir(folder.Path().string());
    TSqlConnection connection(folder.Path().string());
    auto statement = connection.Prepare("SELECT Id FROM BIG");
    ASSERT_TRUE(statement->Step());
    t.Append();
    t.FieldByName("Id").SetValue(TValue::Int(1)); // every record moves a place on
    t.Post();
    std::string error;
    std::vector<std::int64_t> ids;
    std::vector<TValue> row;
    try {
        while (statement->Step()) {
            statement->ReadRow(row);
            ids.push_back(row[0].AsInt());
        }
    } catch (const TEngineError& e) {
        error = e.what();
    }
    EXPECT_NE(error.find("changed the table while the query read it"), std::string::npos)
        << error << " after " << ids.size() << " rows";
    for (std::size_t i = 1; i < ids.size(); ++i)
        ASSERT_EQ(ids[i], ids[i - 1] + 1) << "rows of two states mixed";
}

} // namespace
