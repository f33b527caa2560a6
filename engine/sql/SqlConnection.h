#pragma once

#include "engine/sql/SqlValue.h"
#include "engine/value/Value.h"

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

class TSqlStatement;

// One SQLite connection for one query over the engine's tables. It holds no
// database of its own: tables are the files the query names, registered as
// read-only virtual tables on demand. The connection is defensive: no ATTACH,
// no extension loading, no writable schema, no pragma, no triggers, and an
// authorizer that lets a statement read and nothing else.
class TSqlConnection {
public:
    // Relative table names resolve against `workingDirectory`.
    explicit TSqlConnection(std::string workingDirectory);
    TSqlConnection(const TSqlConnection&) = delete;
    TSqlConnection& operator=(const TSqlConnection&) = delete;
    ~TSqlConnection();

    // Compiles one SELECT statement in Local SQL's naming. Throws
    // TEngineError(DBIERR_SQL) with SQLite's message (and the unresolved
    // table for "no such table").
    std::unique_ptr<TSqlStatement> Prepare(const std::string& sql);

    const std::string& WorkingDirectory() const { return FWorkDir; }
    // What the engine read past in the tables the queries used (a header
    // that miscounts its records), one line each, in the order met.
    const std::vector<std::string>& Notices() const { return FNotices; }

private:
    [[noreturn]] void Throw(const std::string& context) const;

    sqlite3* FDb = nullptr;
    std::string FWorkDir;
    std::set<std::string> FRegistered; // upper-case names
    std::vector<std::string> FNotices;
};

// A compiled query: its columns and its rows, one at a time.
class TSqlStatement {
public:
    TSqlStatement(sqlite3* db, sqlite3_stmt* stmt);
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
    sqlite3* FDb;
    sqlite3_stmt* FStmt;
    std::vector<std::optional<TSqlColumnType>> FTypes;
};

} // namespace engine
