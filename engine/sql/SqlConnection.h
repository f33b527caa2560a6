#pragma once

#include "engine/sql/SqlValue.h"
#include "engine/value/Value.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

class TSqlStatement;

// What one query may take; a statement that reaches a limit fails with a
// message that names it. No query runs unbounded: the time covers the whole
// run, from Prepare to the last row.
struct TSqlLimits {
    std::chrono::milliseconds Time{60'000};
    std::int64_t MemoryBytes = std::int64_t{1024} << 20; // SQLite's heap, for the process
    int ValueBytes = 128 << 20;                          // one string or blob
    int StatementBytes = 4 << 20;                        // the SQL text
    // The engine settings' SQL TIME LIMIT and SQL MEMORY LIMIT.
    static TSqlLimits FromSettings();
};

// One SQLite connection for one query over the engine's tables. It holds no
// database of its own: tables are the files the query names, registered as
// read-only virtual tables on demand. The connection is defensive: no ATTACH,
// no extension loading, no writable schema, no pragma, no triggers, and an
// authorizer that lets a statement read and nothing else.
class TSqlConnection {
public:
    // Relative table names resolve against `workingDirectory`.
    explicit TSqlConnection(std::string workingDirectory,
                            const TSqlLimits& limits = TSqlLimits::FromSettings());
    TSqlConnection(const TSqlConnection&) = delete;
    TSqlConnection& operator=(const TSqlConnection&) = delete;
    ~TSqlConnection();

    // Compiles one SELECT statement in Local SQL's naming. Throws
    // TEngineError(DBIERR_SQL) with SQLite's message (and the unresolved
    // table for "no such table").
    std::unique_ptr<TSqlStatement> Prepare(const std::string& sql);

    const std::string& WorkingDirectory() const { return FWorkDir; }
    const TSqlLimits& Limits() const { return FLimits; }

    // SQLite's message for a failed step, in words that name the limit
    // reached when one was.
    std::string FailureOf(int resultCode) const;
    // What the engine read past in the tables the queries used (a header
    // that miscounts its records), one line each, in the order met.
    const std::vector<std::string>& Notices() const { return FNotices; }

private:
    [[noreturn]] void Throw(const std::string& context) const;
    static int Progress(void* connection);

    sqlite3* FDb = nullptr;
    std::string FWorkDir;
    std::set<std::string> FRegistered; // upper-case names
    TSqlLimits FLimits;
    std::chrono::steady_clock::time_point FDeadline;
    std::vector<std::string> FNotices;
};

// A compiled query: its columns and its rows, one at a time.
class TSqlStatement {
public:
    TSqlStatement(const TSqlConnection& connection, sqlite3_stmt* stmt);
    TSqlStatement(const TSqlStatement&) = delete;
    TSqlStatement& operator=(const TSqlStatement&) = delete;
    ~TSqlStatement();

    int ColumnCount() const;
    std::string ColumnName(int column) const;
    // The field type of a column taken straight from a table; nothing for
    // an expression.
    std::optional<TSqlColumnType> ColumnType(int column) const;

    // Moves to the next row; false after the last. Throws TEngineError(DBIERR_SQL).
    bool Step();
    // The current row's values, typed by ColumnType where known.
    void ReadRow(std::vector<TValue>& values) const;
    sqlite3_stmt* Handle() const { return FStmt; }

private:
    const TSqlConnection& FConnection;
    sqlite3_stmt* FStmt;
    std::vector<std::optional<TSqlColumnType>> FTypes;
};

} // namespace engine
