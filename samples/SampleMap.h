#pragma once

#include "documents/MapFile.h"

#include <string>

namespace samples {

struct TSampleDatabase;

// The map of the sample database, beside its tables.
inline constexpr char SampleMapName[] = "Business.map";

// Every table, each dependent to the left of its masters so that the links run from the
// brackets on a box's right to those on its master's left, and two links bent around the
// boxes. Tables are named by file name alone: the program finds them beside the map
// wherever the folder is.
mapfile::TMapContents DescribeSampleMap(const TSampleDatabase& database);

} // namespace samples
