#pragma once

#include "engine/components/DataSet.h"

#include <memory>
#include <string>
#include <vector>

namespace engine {

class TSession;
class TSqlConnection;
class TSqlStatement;

// An SQL query over the engine's tables, read-only. Opening runs the query on
// a connection of its own and keeps its rows; tables are named by file,
// relative to the database folder or else the session's working directory.
class TQuery : public TDataSet {
public:
    TQuery();
    explicit TQuery(TSession& session);
    ~TQuery() override;

    TSession& Session() const { return FSession; }

    // The query text, one entry per line; changed only while closed.
    const std::vector<std::string>& SQL() const { return FSQL; }
    void SetSQL(const std::vector<std::string>& lines);
    void ClearSQL() { SetSQL({}); }
    void AddSQL(const std::string& line);
    std::string SQLText() const; // the lines joined by line feeds
    // At most this many rows are read when the query opens (0: all of them),
    // for a caller that only needs to know that there are some.
    void SetMaxRows(std::size_t rows) { FMaxRows = rows; }
    std::size_t MaxRows() const { return FMaxRows; }
    // Whether the last open stopped at MaxRows with more rows to come.
    bool RowsCut() const { return FRowsCut; }

    // The folder bare table names resolve in; empty: the session's working
    // directory. Changed only while closed.
    const std::string& DatabaseName() const { return FDatabaseName; }
    void SetDatabaseName(const std::string& folder);

    // Rows read one at a time as they are asked for, only the current one
    // kept: a large result read through once holds little memory. The record
    // count comes from counting the result when it opens; going back runs the
    // query again from its first row. An expression's text column is sized
    // by its longest value, measured as the result is counted. Changed only
    // while closed.
    bool UniDirectional() const { return FUniDirectional; }
    void SetUniDirectional(bool uniDirectional);

protected:
    TFieldDefs InternalOpen() override;
    void InternalClose() override;
    std::size_t InternalRecordCount() override { return FUniDirectional ? FCount : FRows.size(); }
    void InternalRead(std::size_t position, std::vector<TValue>& values) override;

private:
    std::string Folder() const;
    TFieldDefs FieldDefsOf(const TSqlStatement& statement) const;
    void CountRows(const std::string& text, const TSqlStatement& statement);
    void Restart();

    TSession& FSession;
    std::vector<std::string> FSQL;
    std::string FDatabaseName;
    bool FUniDirectional = false;
    std::vector<std::vector<TValue>> FRows;
    // Unidirectional: the statement being read, the row it stands on
    // (FStreamRow of FRows[0]; none before the first step) and the count.
    std::unique_ptr<TSqlConnection> FConnection;
    std::unique_ptr<TSqlStatement> FStatement;
    std::size_t FStreamRow = 0;
    bool FStreamHasRow = false;
    std::size_t FCount = 0;
    // The longest text of each expression column (0 for the others).
    std::vector<int> FTextLengths;
    std::size_t FMaxRows = 0;
    bool FRowsCut = false;
};

} // namespace engine
