#pragma once

// A detail table keyed on (Master, Line) with maintained secondary indexes on
// each key field alone, as real detail tables have them.
#include "engine/paradox/PxCreate.h"
#include "engine/paradox/PxIndex.h"
#include "engine/paradox/PxSecondaryWriter.h"
#include "engine/paradox/PxWriter.h"
#include "engine/test_px_support.h"

#include <random>
#include <string>

namespace pxlines {

using namespace engine;
using namespace engine::paradox;

// LINES.DB (Master I, Line S, Item A12), 400 records in 1 KiB blocks, with
// LINES.XG0 "ByMaster" on Master and LINES.X02 on Line.
inline std::string MakeLines(const pxtest::TTempDir& dir) {
    TPxTableShape shape;
    shape.Level = 70;
    shape.BlockSizeCode = 1;
    shape.Fields = {{"Master", 'I', 0}, {"Line", 'S', 0}, {"Item", 'A', 12}};
    shape.KeyFields = 2;
    const std::string path = dir / "LINES.DB";
    CreatePxTable(path, shape);
    {
        auto w = TPxWriter::Open(path);
        w->SetSync(false);
        w->BeginBatch();
        for (int i = 0; i < 400; ++i)
            w->Insert({TValue::Int(i % 37 + 1), TValue::Int(i / 37 + 1),
                       TValue::Text("item " + std::to_string(i))});
        w->CommitBatch();
    }
    TPxIndexInfo index;
    index.Kind = TPxIndexKind::Composite;
    index.Name = "ByMaster";
    index.Fields = {1};
    index.Maintained = true;
    CreateSecondaryIndex(path, index);
    index.Kind = TPxIndexKind::Single;
    index.Name.clear();
    index.Fields = {2};
    CreateSecondaryIndex(path, index);
    return path;
}

// Changes through the writer, the indexes kept entry by entry: new records,
// a changed item, keys that move their record, deletions (blocks split,
// join and go on the free list).
inline void ChangeLines(const std::string& path) {
    auto w = TPxWriter::Open(path);
    w->SetSync(false);
    std::mt19937 rng(12);
    for (int step = 0; step < 90; ++step) {
        switch (step % 4) {
        case 0:
            w->Insert({TValue::Int(100 + step), TValue::Int(1), TValue::Text("new")});
            break;
        case 1: {
            const std::uint64_t n = rng() % w->RecordCount();
            auto row = w->Read(n);
            row[2] = TValue::Text("changed");
            w->Modify(n, row);
            break;
        }
        case 2: {
            const std::uint64_t n = rng() % w->RecordCount();
            auto row = w->Read(n);
            row[0] = TValue::Int(200 + step);
            w->Modify(n, row);
            break;
        }
        default:
            w->Delete(rng() % w->RecordCount());
        }
    }
}

} // namespace pxlines
