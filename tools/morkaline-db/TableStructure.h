#pragma once

#include "engine/Dbi.h"

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace morkalinedb {

// Everything the structure operations report about an open table, read the
// way the program reads it: sequence-numbered lists from 1 until a call fails.
struct TTableStructure {
    engine::CURProps Props{};
    std::vector<engine::FLDDesc> Fields;
    std::vector<std::string> FieldNames;                       // in full; szName may be cut
    std::vector<std::optional<engine::IDXDesc>> IndexForField; // field 1..n
    std::vector<engine::IDXDesc> Indexes;                      // 1..iIndexes
    std::vector<engine::VCHKDesc> ValChecks;
    std::vector<engine::RINTDesc> RefInts;
    engine::UINT32 RecordCount = 0;
};

// Closes its cursor when it goes.
class TCursorHandle {
public:
    TCursorHandle() = default;
    ~TCursorHandle() {
        if (FCursor)
            engine::DbiCloseCursor(FCursor);
    }
    TCursorHandle(const TCursorHandle&) = delete;
    TCursorHandle& operator=(const TCursorHandle&) = delete;
    engine::hDBICur& Get() { return FCursor; }
    engine::hDBICur operator->() const { return FCursor; }

private:
    engine::hDBICur FCursor = nullptr;
};

// Opens a table for the tool; on failure writes one line naming the file and
// the fault to `err` and returns false. What the engine read past in the
// table (a wrong record count) goes to `err` too, one line each.
bool OpenTable(const std::string& path, TCursorHandle& cursor, std::ostream& err);

// Fills `out` from the cursor; false (with a line on `err`) when a call that
// must succeed fails.
bool ReadTableStructure(engine::hDBICur cursor, const std::string& path, TTableStructure& out,
                        std::ostream& err);

} // namespace morkalinedb
