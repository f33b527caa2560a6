#pragma once

#include <stdexcept>
#include <string>

namespace samples {

class ESampleFolder : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Builds the sample database in `folder`, with its map (SampleMap.h). The tables are written in a
// fresh folder beside it and moved in when complete, so an interrupted run
// leaves no half-built database behind. An existing folder is refused
// (ESampleFolder) unless `force`; then only files of the sample tables' names
// are replaced and anything else in it is left alone. Returns the number of
// records written.
std::size_t BuildSampleFolder(const std::string& folder, bool force);

} // namespace samples
