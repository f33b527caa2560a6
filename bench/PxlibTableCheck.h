#pragma once

// A Paradox table and its index files checked with Debian's pxlib reading
// the files, not the engine: the records of the .DB and of an .X* (which
// pxlib reads as the tables they are), block by block, and the trees of the
// .PX and .Y* walked here against the blocks pxlib found. pxlib's own check
// of a primary index is not used: it counts the leaf blocks of a tree of two
// levels twice, for a .PX that Paradox itself made as well.

extern "C" { // the header has no C++ guard of its own
#include <paradox.h>
}

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace pxlibcheck {

// One file of the table layout as pxlib reads it.
struct TFileRead {
    struct TBlock {
        int Number = 0; // physical, from 1
        int Count = 0;
        std::string FirstRecord;
    };
    std::vector<std::string> Records; // raw bytes, in chain order
    std::vector<int> BlockOf;         // the block of each record
    std::vector<TBlock> Blocks;       // in chain order
    std::vector<int> FieldSizes;
    std::vector<std::string> Errors;
};

inline void CollectError(pxdoc_t* doc, int, const char* message, void*) {
    static_cast<TFileRead*>(PX_get_opaque(doc))->Errors.push_back(message);
}

inline TFileRead ReadFile(const std::string& path) {
    TFileRead out;
    pxdoc_t* doc = PX_new3(CollectError, nullptr, nullptr, nullptr, &out);
    if (PX_open_file(doc, path.c_str()) < 0) {
        out.Errors.push_back("pxlib cannot open " + path);
        PX_delete(doc);
        return out;
    }
    const int fields = PX_get_num_fields(doc);
    for (int f = 0; f < fields; ++f)
        out.FieldSizes.push_back(PX_get_field(doc, f)->px_flen);
    const int size = PX_get_recordsize(doc);
    const long headerSize = doc->px_head->px_headersize;
    const long blockSize = doc->px_head->px_maxtablesize * 1024L;
    std::string data(static_cast<std::size_t>(size), '\0');
    for (int r = 0; r < PX_get_num_records(doc); ++r) {
        int deleted = 0;
        pxdatablockinfo_t info{};
        if (!PX_get_record2(doc, r, data.data(), &deleted, &info)) {
            out.Errors.push_back("pxlib cannot read record " + std::to_string(r) + " of " + path);
            break;
        }
        const int block = static_cast<int>((info.blockpos - headerSize) / blockSize) + 1;
        if (out.Blocks.empty() || out.Blocks.back().Number != block || info.recno == 0)
            out.Blocks.push_back({block, 0, data});
        ++out.Blocks.back().Count;
        out.Records.push_back(data);
        out.BlockOf.push_back(block);
    }
    PX_close(doc);
    PX_delete(doc);
    return out;
}

// The tree file (.PX, .Y*) over `indexed`: every entry of an upper level
// counts what its child block's entries count, and the entries of the lowest
// level are the indexed file's blocks in order, each with its record count
// and the key its first record begins with. Faults go to `faults`.
inline void CheckTree(const std::string& treePath, const TFileRead& indexed,
                      std::vector<std::string>& faults) {
    std::ifstream in(treePath, std::ios::binary);
    const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto u8 = [&](std::size_t at) { return static_cast<std::uint8_t>(file.at(at)); };
    auto u16 = [&](std::size_t at) { return static_cast<std::uint16_t>(u8(at) | u8(at + 1) << 8); };
    // Child numbers and counts are big-endian shorts with the sign bit flipped.
    auto flipped = [&](std::size_t at) {
        return static_cast<std::int16_t>(
            static_cast<std::uint16_t>((u8(at) ^ 0x80) << 8 | u8(at + 1)));
    };
    if (file.size() < 0x22) {
        faults.push_back(treePath + ": too short for a tree");
        return;
    }
    const std::size_t recordSize = u16(0x00), headerSize = u16(0x02);
    const std::size_t blockSize = u8(0x05) * 1024u, keySize = recordSize - 6;
    struct TLeaf {
        int Child, Count;
        std::string Key;
    };
    std::vector<TLeaf> leaves;
    // The count under `block`, its leaves appended; -1 when it cannot be read.
    auto walk = [&](auto& self, int block, int level) -> long {
        const std::size_t at = headerSize + static_cast<std::size_t>(block - 1) * blockSize;
        if (block < 1 || at + blockSize > file.size() || level > 8)
            return -1;
        const auto last = static_cast<std::int16_t>(u16(at + 4));
        const int entries = last < 0 ? 0 : last / static_cast<int>(recordSize) + 1;
        long total = 0;
        for (int e = 0; e < entries; ++e) {
            const std::size_t entry = at + 6 + static_cast<std::size_t>(e) * recordSize;
            const int child = flipped(entry + keySize), count = flipped(entry + keySize + 2);
            total += count;
            if (level == 1) {
                leaves.push_back({child, count, file.substr(entry, keySize)});
                continue;
            }
            const long below = self(self, child, level - 1);
            if (below != count)
                faults.push_back(treePath + ": block " + std::to_string(block) + " counts " +
                                 std::to_string(count) + " records under block " +
                                 std::to_string(child) + ", which holds " + std::to_string(below));
        }
        return total;
    };
    walk(walk, u16(0x1E), u8(0x20));
    if (leaves.size() != indexed.Blocks.size()) {
        faults.push_back(treePath + ": " + std::to_string(leaves.size()) + " blocks indexed, " +
                         std::to_string(indexed.Blocks.size()) + " in the file");
        return;
    }
    for (std::size_t i = 0; i < leaves.size(); ++i) {
        const auto& b = indexed.Blocks[i];
        if (leaves[i].Child != b.Number || leaves[i].Count != b.Count ||
            leaves[i].Key != b.FirstRecord.substr(0, keySize))
            faults.push_back(treePath + ": entry " + std::to_string(i) + " says block " +
                             std::to_string(leaves[i].Child) + " with " +
                             std::to_string(leaves[i].Count) + " records; the file has block " +
                             std::to_string(b.Number) + " with " + std::to_string(b.Count));
    }
}

} // namespace pxlibcheck
