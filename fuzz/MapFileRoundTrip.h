#pragma once

// What the map file reader must hold to for any bytes: it accepts or rejects without reading
// past them, and what it accepts is written back to bytes it reads again as the same map.
// The fuzz target checks it, and the tests check it on the inputs the fuzzer kept.
#include "documents/MapFile.h"

#include <cstddef>
#include <span>

namespace fuzzmap {

inline bool SameMap(const mapfile::TMapContents& A, const mapfile::TMapContents& B) {
    if (A.Tables.size() != B.Tables.size() || A.Links.size() != B.Links.size())
        return false;
    for (std::size_t I = 0; I < A.Tables.size(); ++I)
        if (A.Tables[I].Name != B.Tables[I].Name || A.Tables[I].X != B.Tables[I].X ||
            A.Tables[I].Y != B.Tables[I].Y)
            return false;
    for (std::size_t I = 0; I < A.Links.size(); ++I) {
        const auto &L = A.Links[I], &M = B.Links[I];
        if (L.MasterName != M.MasterName || L.DependentName != M.DependentName ||
            L.ConstraintName != M.ConstraintName || L.Nodes.size() != M.Nodes.size())
            return false;
        for (std::size_t K = 0; K < L.Nodes.size(); ++K)
            if (L.Nodes[K].X != M.Nodes[K].X || L.Nodes[K].Y != M.Nodes[K].Y)
                return false;
    }
    return true;
}

inline bool MapFileRoundTrips(std::span<const std::byte> Bytes) {
    const mapfile::TMapReading Reading = mapfile::DecodeMapFile(Bytes);
    if (!Reading.Accepted())
        return true;
    if (!Reading.Header)
        return false;
    mapfile::TMapContents Contents = *Reading.Contents;
    // Links without nodes are not written; the rest must come back as they were.
    std::erase_if(Contents.Links, [](const auto& Link) { return Link.Nodes.empty(); });
    try {
        const std::string Again = mapfile::EncodeMapFile(Contents);
        const mapfile::TMapReading Back =
            mapfile::DecodeMapFile(std::as_bytes(std::span(Again.data(), Again.size())));
        return Back.Accepted() && SameMap(*Back.Contents, Contents);
    } catch (const mapfile::ENameTooLong&) {
        // A Windows-1252 name of 255 bytes can grow past the field once it is UTF-8.
        return true;
    }
}

} // namespace fuzzmap
