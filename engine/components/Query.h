#pragma once

#include "engine/components/DataSet.h"

#include <string>
#include <vector>

namespace engine {

class TSession;

// An SQL query over the engine's tables, read-only. Opening runs the query on
// a connection of its own and keeps its rows; tables are named by file,
// relative to the session's working directory.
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

protected:
    TFieldDefs InternalOpen() override;
    void InternalClose() override;
    std::size_t InternalRecordCount() override { return FRows.size(); }
    void InternalRead(std::size_t position, std::vector<TValue>& values) override;

private:
    TSession& FSession;
    std::vector<std::string> FSQL;
    std::vector<std::vector<TValue>> FRows;
};

} // namespace engine
