#include "engine/dbase/DbfPack.h"

#include "engine/dbase/DbfWriter.h"

#include <vector>

namespace engine::dbase {

std::uint32_t PackDbfTable(const std::string& path) {
    TDbfWriter writer(path);
    const std::size_t length = writer.Header().RecordLength;
    const std::vector<std::byte> all = writer.AllRecords();
    std::vector<std::byte> kept;
    kept.reserve(all.size());
    for (std::size_t at = 0; at + length <= all.size(); at += length)
        if (all[at] != std::byte{'*'})
            kept.insert(kept.end(), all.begin() + static_cast<std::ptrdiff_t>(at),
                        all.begin() + static_cast<std::ptrdiff_t>(at + length));
    const auto removed = static_cast<std::uint32_t>((all.size() - kept.size()) / length);
    if (removed == 0)
        return 0;
    writer.ReplaceRecords(std::move(kept));
    writer.Commit();
    return removed;
}

} // namespace engine::dbase
