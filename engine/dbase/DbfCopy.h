#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace engine::dbase {

struct TDbfCopyResult {
    std::uint64_t Records = 0;
    std::vector<std::string> Written; // files made, the .DBF first
    std::vector<std::string> Notes;   // what the copy had to do otherwise, and why
};

// Rewrites the dBASE table `source` as the new table `target` through the
// engine's dBASE writer: same fields, level, code page and properties, the
// production index's tags made anew, the live records byte for byte with
// their memos placed anew (deleted records are left behind, as a pack
// would). A production index the header flags but whose file is missing:
// the tags of the fields the header marks are made when each can be a key,
// else the copy has none; a note says which. Refuses (DBIERR_NOTSUPPORTED)
// an index whose tags the writer cannot keep, and to replace an existing
// table. Throws TEngineError.
TDbfCopyResult CopyDbfTable(const std::string& source, const std::string& target);

} // namespace engine::dbase
