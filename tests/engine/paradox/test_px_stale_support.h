#pragma once

// A table restructured after its secondary index was made: the index files
// stay as they were and name the fields by their old numbers.
#include "engine/paradox/PxCreate.h"
#include "engine/paradox/PxIndex.h"
#include "engine/paradox/PxSecondaryWriter.h"
#include "engine/paradox/PxWriter.h"
#include "engine/test_px_support.h"

#include <filesystem>
#include <string>
#include <vector>

namespace pxstale {

using namespace engine;
using namespace engine::paradox;

inline constexpr int Records = 60;

inline TValue DayOf(int i) {
    return TValue::Date(pxtest::Day(2020, 1, 1) + (i * 37) % 50);
}
inline TValue TimeOf(int i) {
    return TValue::Time(pxtest::Ms(8, 0, 0) + (i * 7919) % 3600 * 1000);
}

inline void Fill(const std::string& path, bool withNote) {
    auto w = TPxWriter::Open(path);
    w->SetSync(false);
    w->BeginBatch();
    for (int i = 1; i <= Records; ++i) {
        std::vector<TValue> row = {TValue::Int(i), TValue::Text("n" + std::to_string(i))};
        if (withNote)
            row.push_back(TValue::Text("x"));
        row.push_back(DayOf(i));
        row.push_back(TimeOf(i));
        w->Insert(row);
    }
    w->CommitBatch();
}

// VISITS(Id key, Name, When D, At T) with the index "WhenAt" on (When, At),
// then the same table restructured with a field Note inserted before When:
// the index files stay as they were, naming fields 3 and 4. `whenName` and
// `atName` are the old table's names of When and At, which the index file keeps.
inline std::string RestructuredVisits(const pxtest::TTempDir& dir, bool maintained,
                                      const std::string& whenName = "When",
                                      const std::string& atName = "At") {
    const std::filesystem::path old = dir.Path() / "old";
    std::filesystem::create_directory(old);
    TPxTableShape shape;
    shape.Level = 70;
    shape.BlockSizeCode = 1;
    shape.KeyFields = 1;
    shape.Fields = {{"Id", 'I', 0}, {"Name", 'A', 12}, {whenName, 'D', 0}, {atName, 'T', 0}};
    const std::string before = (old / "VISITS.DB").string();
    CreatePxTable(before, shape);
    Fill(before, false);
    TPxIndexInfo index;
    index.Kind = TPxIndexKind::Composite;
    index.Name = "WhenAt";
    index.Fields = {3, 4};
    index.Maintained = maintained;
    CreateSecondaryIndex(before, index);

    shape.Fields = {
        {"Id", 'I', 0}, {"Name", 'A', 12}, {"Note", 'A', 5}, {"When", 'D', 0}, {"At", 'T', 0}};
    const std::string path = dir / "VISITS.DB";
    CreatePxTable(path, shape);
    Fill(path, true);
    for (const char* ext : {".XG0", ".YG0"})
        std::filesystem::copy_file(old / (std::string("VISITS") + ext),
                                   dir / (std::string("VISITS") + ext));
    std::filesystem::remove_all(old);
    return path;
}

} // namespace pxstale
