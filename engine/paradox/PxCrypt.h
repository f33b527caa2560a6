#pragma once

#include <cstdint>
#include <span>

namespace engine::paradox {

// The cipher of encrypted tables. It works on 256-byte chunks; the key is the
// 32-bit value the header stores, so no password is needed to decrypt.
class TPxCrypt {
public:
    // A data block of a .DB, .PX, .X* or .Y* file (block numbers from 1).
    static void DecryptBlock(std::span<std::byte> block, std::uint32_t key, std::uint32_t number);
    static void EncryptBlock(std::span<std::byte> block, std::uint32_t key, std::uint32_t number);
    // Any part of a .MB file; every chunk uses the same parameters, so any
    // whole chunks can be done on their own.
    static void DecryptBlob(std::span<std::byte> data, std::uint32_t key);
    static void EncryptBlob(std::span<std::byte> data, std::uint32_t key);

    // One 256-byte chunk with the chunk parameters c and d.
    static void DecryptChunk(std::span<std::byte, 256> chunk, std::uint32_t key, std::uint8_t c,
                             std::uint8_t d);
    static void EncryptChunk(std::span<std::byte, 256> chunk, std::uint32_t key, std::uint8_t c,
                             std::uint8_t d);
};

} // namespace engine::paradox
