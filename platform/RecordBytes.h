#pragma once

#include <QByteArray>
#include <cstdint>

namespace platform {

// A file image built record by record: little-endian integers appended at the end, and
// patched in place once the sizes they hold are known.
class TRecordBytes {
public:
    qsizetype Size() const { return FBytes.size(); }
    const QByteArray& Bytes() const { return FBytes; }
    void Append(const QByteArray& Bytes) { FBytes.append(Bytes); }

    void U8(std::uint8_t V) { FBytes.append(static_cast<char>(V)); }
    void U16(std::uint16_t V) {
        U8(static_cast<std::uint8_t>(V & 0xFF));
        U8(static_cast<std::uint8_t>(V >> 8));
    }
    void I16(int V) { U16(static_cast<std::uint16_t>(static_cast<std::int16_t>(V))); }
    void U32(std::uint32_t V) {
        U16(static_cast<std::uint16_t>(V & 0xFFFF));
        U16(static_cast<std::uint16_t>(V >> 16));
    }
    void I32(std::int32_t V) { U32(static_cast<std::uint32_t>(V)); }
    void Zeros(qsizetype Count) { FBytes.append(Count, '\0'); }

    void PatchU16(qsizetype At, std::uint16_t V) {
        FBytes[At] = static_cast<char>(V & 0xFF);
        FBytes[At + 1] = static_cast<char>(V >> 8);
    }
    void PatchU32(qsizetype At, std::uint32_t V) {
        PatchU16(At, static_cast<std::uint16_t>(V & 0xFFFF));
        PatchU16(At + 2, static_cast<std::uint16_t>(V >> 16));
    }

private:
    QByteArray FBytes;
};

} // namespace platform
