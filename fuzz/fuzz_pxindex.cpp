// The indexes of a table: the input is a .DB, an index file and its tree
// file, each but the last preceded by its length. The index file is named
// after its file type (.PX, .X02/.Y02 or .XG0/.YG0). Every index found is
// read in its order and searched for the keys of its first records, parts of
// them and a key above all.
#include "FuzzFiles.h"
#include "engine/EngineError.h"
#include "engine/paradox/PxIndex.h"
#include "engine/paradox/PxIndexReader.h"
#include "engine/paradox/PxTable.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace {

using namespace engine::paradox;

constexpr std::array<const char*, 5> Companions = {"FUZZ.PX", "FUZZ.X02", "FUZZ.Y02", "FUZZ.XG0",
                                                   "FUZZ.YG0"};

void Exercise(const TPxTable& table, const TPxIndexInfo& index) {
    TPxIndexReader reader(table, index);
    const auto& order = reader.Order();
    std::vector<std::byte> key;
    for (std::size_t i = 0; i < order.size() && i < 4; ++i) {
        auto record = table.ReadRecord(order[i].Block, order[i].Slot);
        key.clear();
        for (auto f : index.Fields) {
            const auto& field = table.Fields()[f - 1u];
            key.insert(key.end(), record.begin() + field.Offset,
                       record.begin() + field.Offset + field.Size);
        }
        // A damaged file may misplace a key, but never outside the order.
        if (reader.Seek(key).Position > order.size())
            __builtin_trap();
        key.resize(key.size() / 2);
        if (reader.Seek(key).Position > order.size())
            __builtin_trap();
    }
    std::vector<std::byte> high(reader.Key().Length(), std::byte{0xFF});
    if (reader.Seek(high).Position > order.size())
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzfiles::TSplitter parts(std::span(data, size));
    auto db = parts.Next();
    auto index = parts.Next();
    auto tree = parts.Rest();
    for (const char* name : Companions)
        fuzzfiles::Remove(name);
    const std::string path = fuzzfiles::Write("FUZZ.DB", db);
    if (index.size() > 4) {
        switch (index[4]) {
        case 1:
            fuzzfiles::Write("FUZZ.PX", index);
            break;
        case 3:
        case 5:
            fuzzfiles::Write("FUZZ.X02", index);
            fuzzfiles::Write("FUZZ.Y02", tree);
            break;
        default:
            fuzzfiles::Write("FUZZ.XG0", index);
            fuzzfiles::Write("FUZZ.YG0", tree);
            break;
        }
    }
    try {
        auto table = TPxTable::Open(path);
        TPxIndexSet set = LoadIndexes(*table);
        for (const auto& i : set.Indexes()) {
            try {
                Exercise(*table, i);
            } catch (const engine::TEngineError&) {
            }
        }
    } catch (const engine::TEngineError&) {
    }
    return 0;
}
