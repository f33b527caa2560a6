// The record decoder works its plan out once per table: alpha text ends at
// its first NUL whatever the field's size and place, and a whole record
// decodes to what each field decodes to alone.
#include "engine/paradox/PxFields.h"
#include "engine/paradox/PxHeader.h"
#include "engine/test_px_support.h"
#include "engine/text/CodePage.h"

#include <cmath>
#include <random>

using namespace engine;
using namespace engine::paradox;

namespace {

TPxFieldInfo FieldAt(std::uint8_t type, std::uint8_t sizeByte, std::uint16_t offset,
                     std::uint16_t number) {
    TPxFieldInfo f;
    f.Name = "F" + std::to_string(number);
    f.TypeCode = type;
    f.Letter = TypeLetter(type);
    f.SizeByte = sizeByte;
    f.Size = RecordBytes(type, sizeByte);
    f.Offset = offset;
    f.Number = number;
    return f;
}

constexpr auto HighByte = std::byte{0xE9}; // é in code page 1252

// Equal, counting random bytes that decode to NaN as equal when both do.
bool Same(const TValue& a, const TValue& b) {
    const bool floating = a.Kind() == TValueKind::Float || a.Kind() == TValueKind::Timestamp;
    return a == b ||
           (floating && a.Kind() == b.Kind() && std::isnan(a.AsFloat()) && std::isnan(b.AsFloat()));
}

} // namespace

TEST(PxDecode, AlphaTextEndsAtItsFirstNulWhateverTheFieldsSizeAndPlace) {
    const TCodePage& codePage = TCodePage::Get(1252);
    // Behind a field of high bytes that must not leak into the text, or
    // first in the record; records are exactly their size, so a read past
    // them shows under the sanitizers.
    for (std::uint8_t lead : {0, 5, 16}) {
        for (std::uint8_t size = 1; size <= 40; ++size) {
            std::vector<TPxFieldInfo> fields;
            if (lead > 0)
                fields.push_back(FieldAt(fldtype::Alpha, lead, 0, 1));
            fields.push_back(FieldAt(fldtype::Alpha, size, lead, 2));
            const std::size_t f = fields.size() - 1;
            const TPxRecordDecoder decoder(fields, lead + size, codePage);
            // The text's high byte: none, its last character, or only in the
            // junk after the NUL.
            for (int high : {0, 1, 2})
                for (std::size_t length = 0; length <= size; ++length) {
                    std::vector<std::byte> record(lead + size, HighByte);
                    std::string expected;
                    for (std::size_t i = 0; i < length; ++i) {
                        const bool accent = high == 1 && i + 1 == length;
                        record[lead + i] = accent ? HighByte : std::byte('a' + i % 26);
                        expected += accent ? "é" : std::string(1, static_cast<char>('a' + i % 26));
                    }
                    if (length < size)
                        record[lead + length] = std::byte{0};
                    if (high != 2)
                        for (std::size_t i = length + 1; i < size; ++i)
                            record[lead + i] = std::byte{'z'};
                    const TValue want = length == 0 ? TValue() : TValue::Text(expected);
                    std::vector<TValue> all;
                    decoder.DecodeAll(record, all);
                    TValue one, alone;
                    decoder.DecodeOne(record, f, one);
                    DecodeField(fields[f], std::span(record).subspan(lead, size), codePage, alone);
                    const auto where = "lead " + std::to_string(lead) + " size " +
                                       std::to_string(size) + " length " + std::to_string(length) +
                                       " high " + std::to_string(high);
                    EXPECT_EQ(all.at(f), want) << where;
                    EXPECT_EQ(one, want) << where;
                    EXPECT_EQ(alone, want) << where;
                }
        }
    }
}

TEST(PxDecode, ARecordDecodesToWhatEachFieldDecodesToAlone) {
    // Every type, twice over so that each group of the plan holds more than
    // one field, in an order that mixes the groups.
    const std::pair<std::uint8_t, std::uint8_t> types[] = {
        {fldtype::Short, 2},  {fldtype::Alpha, 12},  {fldtype::Long, 4},  {fldtype::Date, 4},
        {fldtype::Number, 8}, {fldtype::Logical, 1}, {fldtype::Time, 4},  {fldtype::Timestamp, 8},
        {fldtype::Money, 8},  {fldtype::Bcd, 2},     {fldtype::Bytes, 6}, {fldtype::Memo, 11},
        {fldtype::AutoInc, 4}};
    std::vector<TPxFieldInfo> fields;
    std::uint16_t offset = 0;
    for (int round = 0; round < 2; ++round)
        for (const auto& [type, size] : types) {
            fields.push_back(
                FieldAt(type, size, offset, static_cast<std::uint16_t>(fields.size() + 1)));
            offset = static_cast<std::uint16_t>(offset + fields.back().Size);
        }
    const TCodePage& codePage = TCodePage::Get(1252);
    const TPxRecordDecoder decoder(fields, offset, codePage);
    std::mt19937 random(7);
    std::vector<TValue> all;
    std::size_t nulls = 0, values = 0;
    for (int r = 0; r < 400; ++r) {
        std::vector<std::byte> record(offset);
        for (auto& b : record)
            b = static_cast<std::byte>(random());
        // About a third of the fields NULL (all zero), and the logical
        // fields' two stored values.
        for (const auto& f : fields) {
            if (random() % 3 == 0)
                std::fill_n(record.begin() + f.Offset, f.Size, std::byte{0});
            else if (f.TypeCode == fldtype::Logical)
                record[f.Offset] = random() % 2 ? std::byte{0x81} : std::byte{0x80};
        }
        decoder.DecodeAll(record, all);
        ASSERT_EQ(all.size(), fields.size());
        for (std::size_t i = 0; i < fields.size(); ++i) {
            TValue alone;
            DecodeField(fields[i], std::span(record).subspan(fields[i].Offset, fields[i].Size),
                        codePage, alone);
            if (fields[i].TypeCode == fldtype::Memo) {
                // Blob handles get their record's place from the table.
                EXPECT_EQ(all[i].Kind(), alone.Kind()) << "record " << r << " field " << i;
                continue;
            }
            EXPECT_TRUE(Same(all[i], alone))
                << "record " << r << " field " << i << ": " << all[i].ToDebugString() << " and "
                << alone.ToDebugString();
            ++(all[i].IsNull() ? nulls : values);
        }
    }
    // Both ways out of every decoder were taken.
    EXPECT_GT(nulls, 1000u);
    EXPECT_GT(values, 2000u);
}
