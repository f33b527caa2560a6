#pragma once

#include <cstdint>
#include <string>

namespace engine::dbase {

// Removes the records marked deleted from a dBASE table for good and rebuilds
// its production index; the memo blocks they used stay in the .DBT. Done
// through the table's journal like any other change. Returns how many
// records were removed. Throws what TDbfWriter throws.
std::uint32_t PackDbfTable(const std::string& path);

} // namespace engine::dbase
