#pragma once

#include <cstdint>
#include <string>

namespace engine::dbase {

// Removes the records marked deleted from a dBASE table for good, rebuilds
// its production index and rewrites its .DBT with only the memos still in
// use. Done through the table's journal like any other change. Returns how
// many records were removed (0: nothing was written). Throws what TDbfWriter
// throws, and TEngineError(DBIERR_CORRUPT) for a memo it cannot read.
std::uint32_t PackDbfTable(const std::string& path);

} // namespace engine::dbase
