#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct TLocalSql {
    std::string Sql;                     // the text SQLite runs
    std::vector<std::string> TableNames; // the tables of FROM clauses, as named
};

// Local SQL names tables by file: PARTS.DB unquoted, 'Parts.dbf' or
// "/data/PARTS.DB" quoted. SQLite would read PARTS.DB as a table of a schema
// PARTS, so every table of a FROM clause becomes one quoted identifier, and
// one named with an extension or a path gets its base name as alias when it
// has none (so PARTS.Name still works). ASCENDING and DESCENDING become ASC
// and DESC. Everything else is left as written.
TLocalSql TranslateLocalSql(std::string_view sql);

// A name as an SQL identifier: in double quotes, its own quotes doubled.
std::string QuoteSqlIdentifier(const std::string& name);

// True when the text holds nothing but blanks, comments and semicolons.
bool IsBlankSql(std::string_view sql);

// The table file a Local SQL table name stands for: the name (backslashes read
// as '/') relative to `directory`, with its extension, or without one as the
// ".DB" then the ".DBF" table of that name, matched case-insensitively.
// Empty when there is no such file. A bare file name (no '/') names a table
// of the folder: a link there that leads out of it throws
// TEngineError(DBIERR_SQL); a path names any table.
std::string ResolveSqlTableName(const std::string& name, const std::string& directory);

} // namespace engine
