#pragma once

// Checks of tables the dBASE writer made.
#include "engine/dbase/DbfMdx.h"
#include "engine/dbase/DbfTable.h"
#include "engine/io/PathResolve.h"
#include "test_dbf_support.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <numeric>
#include <string>
#include <vector>

namespace dbfwtest {

using namespace engine;
using namespace engine::dbase;

inline int Compare(const TValue& a, const TValue& b) {
    if (a.Kind() == TValueKind::Text || b.Kind() == TValueKind::Text)
        return a.AsText().compare(b.AsText());
    const double x = a.Kind() == TValueKind::Date ? a.AsDate() : a.AsFloat();
    const double y = b.Kind() == TValueKind::Date ? b.AsDate() : b.AsFloat();
    return x < y ? -1 : x > y ? 1 : 0;
}

// Checks every tag of the production index against the records; returns
// the tags' record orders.
inline std::vector<std::vector<std::uint32_t>> ExpectIndexValid(const std::string& path) {
    auto table = TDbfTable::Open(path);
    const TMdxFile mdx(TFile(*FindCompanion(path, ".MDX")));
    std::vector<std::vector<TValue>> rows(table->PhysicalCount() + 1);
    for (std::uint32_t r = 1; r <= table->PhysicalCount(); ++r)
        table->ReadRecord(r, rows[r]);
    std::vector<std::vector<std::uint32_t>> orders;
    for (const TMdxTag& tag : mdx.Tags()) {
        SCOPED_TRACE(tag.Name);
        std::size_t field = 0;
        while (UpperAscii(table->Fields()[field].Name) != tag.Expression)
            ++field;
        std::vector<std::uint32_t> expected(table->PhysicalCount());
        std::iota(expected.begin(), expected.end(), 1u);
        auto key = [&](std::uint32_t r) {
            const TValue& v = rows[r][field];
            return v.IsNull() && tag.KeyType != 'C' ? TValue::Float(0) : v;
        };
        std::stable_sort(expected.begin(), expected.end(), [&](std::uint32_t a, std::uint32_t b) {
            const int c = Compare(key(a), key(b));
            return tag.Descending ? c > 0 : c < 0;
        });
        if (tag.Unique)
            expected.erase(std::unique(expected.begin(), expected.end(),
                                       [&](std::uint32_t a, std::uint32_t b) {
                                           return Compare(key(a), key(b)) == 0;
                                       }),
                           expected.end());
        std::vector<std::uint32_t> found;
        for (const TMdxEntry& e : mdx.Entries(tag)) {
            found.push_back(e.Record);
            const TValue decoded = TMdxFile::DecodeKey(tag.KeyType, e.Key, table->Text());
            if (e.Record > table->PhysicalCount())
                continue;
            const TValue want = key(e.Record);
            if (tag.KeyType == 'N') { // the reader's BCD decoding may miss by a last bit
                EXPECT_NEAR(decoded.AsFloat(), want.AsFloat(), 1e-9) << "record " << e.Record;
            } else {
                EXPECT_EQ(Compare(decoded, want), 0)
                    << "record " << e.Record << ": " << decoded.ToDebugString();
            }
        }
        EXPECT_EQ(found, expected);
        orders.push_back(found);
    }
    return orders;
}

} // namespace dbfwtest
