#pragma once

#include "engine/Cursor.h"

#include <memory>
#include <string>

namespace engine {

// Opens a cursor on a table file with the driver named (szPARADOX, szDBASE) or,
// for an empty name, the driver the extension and the file's contents point to.
// The path is resolved case-insensitively when it does not exist as written.
// Throws TEngineError naming the file and the fault.
std::unique_ptr<TDbiCursor> OpenTableCursor(const std::string& tablePath,
                                            const std::string& driverType,
                                            DBIOpenMode openMode = dbiREADONLY,
                                            DBIShareMode shareMode = dbiOPENSHARED,
                                            const TPasswordSource& password = {});

} // namespace engine
