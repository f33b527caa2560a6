#pragma once

#include <string>
#include <vector>

struct sqlite3;

namespace engine {

// Makes the table file at `path` a read-only table `name` of the connection
// (an eponymous virtual table: nothing is written to any schema). The file is
// opened when a statement first uses the table; a table that cannot be opened
// fails that statement with the engine's message. What the engine read past
// in the table (its cursor's notices) is added to `notices`, which must
// outlive the connection. Returns SQLite's result.
int RegisterTableModule(sqlite3* db, const std::string& name, const std::string& path,
                        std::vector<std::string>& notices);

// True while a table of this thread declares its columns to SQLite, which
// the connection's authorizer lets through as the only schema statement.
bool DeclaringTable();

} // namespace engine
