#pragma once

#include <cstddef>
#include <span>
#include <string>

namespace engine {

// Writes a whole new file under a temporary name, syncs it and renames it
// into place, so that it appears complete or not at all. The file replaced
// keeps its mode; a symbolic link stays and the file it names is replaced.
void WriteWholeFile(const std::string& path, std::span<const std::byte> bytes);
// Makes a rename or unlink in the folder of `path` durable.
void SyncFolderOf(const std::string& path);

} // namespace engine
