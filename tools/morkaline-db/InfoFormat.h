#pragma once

#include "tools/morkaline-db/TableStructure.h"

#include <ostream>
#include <string>

namespace morkalinedb {

// One line of JSON: {"table": path, "CURProps": {...}, "FLDDesc": [...],
// "IndexForField": [...], "VCHKDesc": [...], "RINTDesc": [...]}.
std::string InfoJson(const std::string& path, const TTableStructure& s);

// The same for people to read.
void WriteInfoText(std::ostream& out, const std::string& path, const TTableStructure& s);

} // namespace morkalinedb
