// The header of every file of the table layout (.DB, .PX, .Xnn, .Ynn): fixed
// part, extension, field list, names, sort order. A bad header must end in a
// TEngineError, never a read past the bytes given.
#include "engine/EngineError.h"
#include "engine/paradox/PxHeader.h"

#include <cstddef>
#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::byte> bytes(reinterpret_cast<const std::byte*>(data), size);
    // The file size the blocks are checked against: the input itself, and a
    // larger one so that block counts past the header get parsed too.
    for (const std::uint64_t fileSize : {std::uint64_t{size}, std::uint64_t{size} + (1u << 20)}) {
        try {
            const auto h = engine::paradox::ParsePxHeader(bytes, fileSize, "fuzz.db");
            std::size_t end = 0;
            for (const auto& f : h.Fields)
                end = f.Offset + f.Size > end ? f.Offset + f.Size : end;
            if (h.IsTable() && end > h.RecordSize)
                __builtin_trap(); // a field past the record would be read outside it
            (void)h.Level();
            (void)h.Encrypted();
        } catch (const engine::TEngineError&) {
        }
    }
    return 0;
}
