// Scans that read runs of blocks at once, and reading only some fields of a
// record: both must give exactly what reading block by block and record by
// record gives.

#include "engine/EngineError.h"
#include "engine/io/File.h"
#include "engine/paradox/PxBlocks.h"
#include "engine/paradox/PxCreate.h"
#include "engine/paradox/PxCursor.h"
#include "engine/paradox/PxLayout.h"
#include "engine/paradox/PxTable.h"
#include "engine/paradox/PxWriter.h"
#include "engine/test_px_support.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

using namespace engine;
using namespace engine::paradox;

namespace {

using TRecords = std::vector<std::vector<std::byte>>;

// The records of the chain read one block at a time; nothing when it fails.
std::optional<TRecords> ByBlocks(const TPxTable& table) {
    TRecords out;
    try {
        TPxChainWalk walk(table.Blocks(), table.Header());
        std::vector<std::byte> buffer;
        TPxBlock block;
        while (walk.Next(buffer, block))
            for (std::uint32_t slot = 0; slot < block.Count; ++slot) {
                const auto r = block.Record(slot, table.Header().RecordSize);
                out.emplace_back(r.begin(), r.end());
            }
    } catch (const TEngineError&) {
        return std::nullopt;
    }
    return out;
}

std::optional<TRecords> ByCursor(const TPxTable& table) {
    TRecords out;
    try {
        auto cursor = table.Scan();
        while (cursor.Next()) {
            const auto r = cursor.Record();
            out.emplace_back(r.begin(), r.end());
        }
    } catch (const TEngineError&) {
        return std::nullopt;
    }
    return out;
}

// The data blocks of the chain in chain order.
std::vector<std::uint16_t> ChainOf(const TPxTable& table) {
    std::vector<std::uint16_t> chain;
    TPxChainWalk walk(table.Blocks(), table.Header());
    std::vector<std::byte> buffer;
    TPxBlock block;
    while (walk.Next(buffer, block))
        chain.push_back(block.Number);
    return chain;
}

// Links the blocks of a table file copy in the order given.
void Relink(std::vector<std::byte>& file, std::uint32_t headerSize, std::uint32_t blockSize,
            const std::vector<std::uint16_t>& order) {
    pxtest::PutU16(file, 0x0E, order.front());
    pxtest::PutU16(file, 0x10, order.back());
    for (std::size_t i = 0; i < order.size(); ++i) {
        const std::size_t at = headerSize + (order[i] - 1u) * std::size_t{blockSize};
        pxtest::PutU16(file, at, i + 1 < order.size() ? order[i + 1] : 0);
        pxtest::PutU16(file, at + 2, i > 0 ? order[i - 1] : 0);
    }
}

} // namespace

TEST(PxScan, RunsOfBlocksReadWhatSingleBlocksRead) {
    PXTEST_NEED_FIXTURES();
    int compared = 0;
    for (const auto& entry :
         std::filesystem::recursive_directory_iterator(pxtest::FixtureRoot() / "paradox")) {
        std::string ext = entry.path().extension().string();
        for (char& c : ext)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (ext != ".DB")
            continue;
        std::unique_ptr<TPxTable> table;
        try {
            table = TPxTable::Open(entry.path().string());
        } catch (const TEngineError&) {
            continue;
        }
        const auto expected = ByBlocks(*table);
        const auto got = ByCursor(*table);
        ASSERT_EQ(expected.has_value(), got.has_value()) << entry.path();
        if (expected) {
            EXPECT_TRUE(*expected == *got) << entry.path();
        }
        ++compared;
    }
    EXPECT_GT(compared, 40);
}

TEST(PxScan, ChainsOutOfFileOrderAndCyclesInsideARun) {
    PXTEST_NEED_FIXTURES();
    pxtest::TTempDir dir;
    const std::string copy = dir / "AREACODE.DB";
    std::filesystem::copy_file(pxtest::Fixture("leonhad-paradoxdriver/areas/AREACODE.DB"), copy);
    std::vector<std::uint16_t> chain;
    std::vector<TRecords> blocks; // the records of each block of `chain`
    std::uint32_t headerSize = 0, blockSize = 0;
    {
        const auto table = TPxTable::Open(copy);
        chain = ChainOf(*table);
        headerSize = table->Header().HeaderSize;
        blockSize = table->Header().BlockSize;
        std::vector<std::byte> buffer;
        for (std::uint16_t b : chain) {
            const TPxBlock block = table->Blocks().Read(b, buffer);
            TRecords records;
            for (std::uint32_t slot = 0; slot < block.Count; ++slot) {
                const auto r = block.Record(slot, table->Header().RecordSize);
                records.emplace_back(r.begin(), r.end());
            }
            blocks.push_back(records);
        }
    }
    ASSERT_GE(chain.size(), 6u);
    const std::vector<std::byte> original = pxtest::ReadBytes(copy);

    // Forward, then back inside the run just read, then on: the blocks come
    // from the run in chain order, not in file order.
    std::vector<std::size_t> order = {0, 1, 3, 2, 5, 4};
    for (std::size_t i = 6; i < chain.size(); ++i)
        order.push_back(i);
    std::vector<std::uint16_t> relinked;
    TRecords expected;
    for (std::size_t i : order) {
        relinked.push_back(chain[i]);
        expected.insert(expected.end(), blocks[i].begin(), blocks[i].end());
    }
    std::vector<std::byte> bytes = original;
    Relink(bytes, headerSize, blockSize, relinked);
    pxtest::WriteBytes(copy, bytes);
    {
        const auto table = TPxTable::Open(copy);
        const auto got = ByCursor(*table);
        ASSERT_TRUE(got.has_value());
        EXPECT_TRUE(*got == expected);
        // Seeking into the middle of a run gives the same records as well.
        auto cursor = table->Scan();
        const std::size_t middle = blocks[0].size() + blocks[1].size() + 1;
        ASSERT_TRUE(cursor.Seek(middle));
        const auto r = cursor.Record();
        EXPECT_TRUE(std::vector<std::byte>(r.begin(), r.end()) == expected[middle]);
        ASSERT_TRUE(cursor.Next());
        const auto next = cursor.Record();
        EXPECT_TRUE(std::vector<std::byte>(next.begin(), next.end()) == expected[middle + 1]);
        // Backwards: most records are in the block the cursor holds already.
        for (std::size_t n = expected.size(); n-- > 0;) {
            ASSERT_TRUE(cursor.Seek(n));
            const auto at = cursor.Record();
            EXPECT_TRUE(std::vector<std::byte>(at.begin(), at.end()) == expected[n]) << n;
        }
        EXPECT_FALSE(cursor.Seek(expected.size()));
    }

    // A link back to a block already read, inside the run, is a cycle.
    bytes = original;
    Relink(bytes, headerSize, blockSize, {chain[0], chain[1], chain[2], chain[3]});
    pxtest::PutU16(bytes, headerSize + (chain[3] - 1u) * std::size_t{blockSize}, chain[1]);
    pxtest::WriteBytes(copy, bytes);
    {
        const auto table = TPxTable::Open(copy);
        auto cursor = table->Scan();
        try {
            while (cursor.Next()) {
            }
            ADD_FAILURE() << "the cycle was not seen";
        } catch (const TEngineError& e) {
            EXPECT_EQ(e.Code(), DBIERR_CORRUPT);
            EXPECT_NE(std::string(e.what()).find("returns to block"), std::string::npos)
                << e.what();
        }
    }
}

// A block whose record count cannot be read leaves the table's count
// unknown: a cursor refuses the table at open, with the block's fault, every
// time; the low-level scan reads the blocks before it and fails there.
TEST(PxScan, ADamagedBlockFailsEveryTimeAndSparesTheOthers) {
    PXTEST_NEED_FIXTURES();
    pxtest::TTempDir dir;
    const std::string copy = dir / "AREACODE.DB";
    std::filesystem::copy_file(pxtest::Fixture("leonhad-paradoxdriver/areas/AREACODE.DB"), copy);
    std::vector<std::uint16_t> chain;
    std::uint32_t headerSize = 0, blockSize = 0, beforeDamage = 0;
    {
        const auto table = TPxTable::Open(copy);
        chain = ChainOf(*table);
        headerSize = table->Header().HeaderSize;
        blockSize = table->Header().BlockSize;
        std::vector<std::byte> buffer;
        for (std::size_t i = 0; i < 3; ++i)
            beforeDamage += table->Blocks().Read(chain.at(i), buffer).Count;
    }
    ASSERT_GE(chain.size(), 4u);
    // The fourth block's records end at an offset no record can end at.
    std::vector<std::byte> bytes = pxtest::ReadBytes(copy);
    pxtest::PutU16(bytes, headerSize + (chain[3] - 1u) * std::size_t{blockSize} + 4, 1);
    pxtest::WriteBytes(copy, bytes);

    for (int again = 0; again < 2; ++again) {
        try {
            TPxCursor::Open(copy, dbiREADONLY, dbiOPENSHARED);
            ADD_FAILURE() << "the damaged table was opened";
        } catch (const TEngineError& e) {
            EXPECT_EQ(e.Code(), DBIERR_CORRUPT);
            EXPECT_NE(std::string(e.what()).find("block " + std::to_string(chain[3])),
                      std::string::npos)
                << e.what();
        }
    }
    const auto table = TPxTable::Open(copy);
    EXPECT_THROW(table->RecordCount(), TEngineError);
    for (int again = 0; again < 2; ++again) {
        auto scan = table->Scan();
        std::uint32_t read = 0;
        try {
            while (scan.Next())
                ++read;
            ADD_FAILURE() << "the damaged block was read";
        } catch (const TEngineError& e) {
            EXPECT_EQ(e.Code(), DBIERR_CORRUPT);
        }
        EXPECT_EQ(read, beforeDamage);
    }
}

TEST(PxScan, ReadFieldsDecodesTheMaskedFieldsAlone) {
    PXTEST_NEED_FIXTURES();
    // Every type in one table, then a table read in a secondary order.
    struct TCase {
        const char* Table;
        bool Secondary;
    } cases[] = {{"steinm-pxlib/TypSammlung.DB", false},
                 {"leonhad-paradoxdriver/db/CUSTOMER.DB", true}};
    const TValue sentinel = TValue::Text("untouched");
    for (const auto& c : cases) {
        auto cursor = TPxCursor::Open(pxtest::Fixture(c.Table), dbiREADONLY, dbiOPENSHARED);
        if (c.Secondary) {
            std::string name;
            for (const auto& d : cursor->IndexDescs())
                if (!d.bPrimary)
                    name = d.szName;
            ASSERT_FALSE(name.empty()) << c.Table;
            cursor->SwitchToIndex(name);
        }
        const std::size_t fields = cursor->FieldDescs().size();
        const UINT32 count = std::min<UINT32>(cursor->RecordCount(), 40);
        ASSERT_GT(count, 0u);
        std::vector<TValue> whole, some;
        for (UINT32 p = 0; p < count; ++p) {
            cursor->ReadRecord(p, whole);
            for (std::size_t f = 0; f < fields; ++f) {
                // Each field alone, then with the last one: the record the
                // cursor stands on is read again without moving.
                TFieldMask mask(fields);
                mask.Set(f);
                some.assign(fields, sentinel);
                cursor->ReadFields(p, mask, some);
                mask.Set(fields - 1);
                cursor->ReadFields(p, mask, some);
                for (std::size_t g = 0; g < fields; ++g)
                    EXPECT_EQ(some[g], mask.Has(g) ? whole[g] : sentinel)
                        << c.Table << " record " << p << " field " << g;
            }
        }
        // Reading backwards moves the cursor each time.
        for (UINT32 p = count; p-- > 0;) {
            cursor->ReadRecord(p, whole);
            some.assign(fields, sentinel);
            cursor->ReadFields(p, TFieldMask(fields, true), some);
            EXPECT_EQ(some, whole) << c.Table << " record " << p;
        }
    }
}

TEST(PxScan, FieldMaskCountsItsFields) {
    for (std::size_t count : {0u, 1u, 63u, 64u, 65u, 200u}) {
        const TFieldMask all(count, true);
        TFieldMask none(count);
        for (std::size_t f = 0; f < count + 2; ++f) {
            EXPECT_EQ(all.Has(f), f < count) << count << " " << f;
            EXPECT_FALSE(none.Has(f));
        }
        none.Set(count); // past the end: no such field
        EXPECT_FALSE(none.Any());
        if (count > 0) {
            none.Set(count - 1);
            EXPECT_TRUE(none.Has(count - 1));
            none.Reset(count - 1);
            EXPECT_FALSE(none.Any());
        }
    }
}

// Blocks of a page or less are counted in runs, larger ones head by head:
// either way the count is the chain's, in file order or not, and a damaged
// head fails it.
TEST(PxScan, TheCountIsTheChainsWhateverTheBlockSize) {
    for (std::uint8_t code : {2, 4, 16}) {
        SCOPED_TRACE(static_cast<int>(code));
        pxtest::TTempDir dir;
        const std::string path = dir / "COUNTED.DB";
        TPxTableShape shape;
        shape.Level = 70;
        shape.BlockSizeCode = code;
        shape.Fields = {{"N", 'I', 0}, {"TEXT", 'A', 60}};
        CreatePxTable(path, shape);
        const int records = 160 * code + 7; // about ten blocks
        {
            auto writer = TPxWriter::Open(path);
            writer->SetSync(false);
            writer->BeginBatch();
            for (int i = 0; i < records; ++i)
                writer->Insert({TValue::Int(i), TValue::Text(std::string(50, 'a' + i % 26))});
            writer->CommitBatch();
        }
        std::vector<std::byte> bytes = pxtest::ReadBytes(path);
        std::vector<std::uint16_t> chain;
        std::uint32_t headerSize = 0, blockSize = 0;
        {
            const auto table = TPxTable::Open(path);
            chain = ChainOf(*table);
            headerSize = table->Header().HeaderSize;
            blockSize = table->Header().BlockSize;
            ASSERT_EQ(table->RecordCount(), static_cast<std::uint32_t>(records));
        }
        ASSERT_GE(chain.size(), 4u);
        // The header says other, and the chain runs backwards through the file.
        pxtest::PutU16(bytes, hdr::NumRecords, 3);
        pxtest::PutU16(bytes, hdr::NumRecords + 2, 0);
        Relink(bytes, headerSize, blockSize,
               std::vector<std::uint16_t>(chain.rbegin(), chain.rend()));
        pxtest::WriteBytes(path, bytes);
        {
            const auto table = TPxTable::Open(path);
            EXPECT_EQ(table->RecordCount(), static_cast<std::uint32_t>(records));
            EXPECT_TRUE(table->CountProblem().has_value());
        }
        // A head whose records do not fit its block.
        pxtest::PutU16(bytes, headerSize + (chain[1] - 1u) * std::size_t{blockSize} + 4, 0x7FFF);
        pxtest::WriteBytes(path, bytes);
        const auto table = TPxTable::Open(path);
        EXPECT_THROW(table->RecordCount(), TEngineError);
    }
}
