#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace engine::paradox {

struct TPxCopyResult {
    std::uint64_t Records = 0;
    std::vector<std::string> Written; // files made, the .DB first
    std::vector<std::string> Notes;   // companions left out, and why
};

// Rewrites the table `source` and its companions as the new table `target`
// through the writer: same header (structure, level, block size, code page,
// key, stamps), the records byte for byte in the same blocks, the .PX rebuilt,
// the blobs placed anew in a fresh .MB. The .VAL is copied as it is; the
// secondary indexes (.X*/.Y*) too when the data blocks come out as in the
// source (their records name blocks), else they are left out with a note.
// Refuses to replace an existing table. Throws TEngineError.
TPxCopyResult CopyPxTable(const std::string& source, const std::string& target);

} // namespace engine::paradox
