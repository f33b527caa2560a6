#pragma once

#include "engine/Dbi.h"

#include <string>

namespace engine {

// The cursor a table component of database `db` has open on the named table.
// The name is resolved as the table was (relative names against the
// database's directory, case-insensitively). A name without extension is
// completed by the driver type (szPARADOX ".DB", szDBASE ".DBF", szASCII
// ".TXT"; empty: any of them); a name with an extension identifies the file
// itself. DBIERR_NOTFOUND when no such table is open in that database,
// DBIERR_UNKNOWNTBLTYPE for a driver type the engine does not know.
DBIResult DbiGetCursorForTable(hDBIDb db, const std::string& tableName,
                               const std::string& driverType, hDBICur& cursor);

} // namespace engine
