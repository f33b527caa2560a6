#include "engine/components/Query.h"

#include "engine/components/DatabaseError.h"
#include "engine/components/Session.h"
#include "engine/sql/SqlConnection.h"

#include <algorithm>
#include <cstdint>

namespace engine {

namespace {

// Characters of UTF-8 text.
int Utf8Length(const std::string& s) {
    int n = 0;
    for (char c : s)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
            ++n;
    return n;
}

TFieldType TypeByValue(const TValue& v) {
    switch (v.Kind()) {
    case TValueKind::Int:
        return v.AsInt() >= INT32_MIN && v.AsInt() <= INT32_MAX ? TFieldType::ftInteger
                                                                : TFieldType::ftLargeint;
    case TValueKind::Float:
        return TFieldType::ftFloat;
    case TValueKind::Bytes:
        return TFieldType::ftBlob;
    default:
        return TFieldType::ftString;
    }
}

} // namespace

TQuery::TQuery() : TQuery(engine::Session()) {}

TQuery::TQuery(TSession& session) : FSession(session) {}

TQuery::~TQuery() {
    Close();
}

void TQuery::SetSQL(const std::vector<std::string>& lines) {
    CheckInactive();
    FSQL = lines;
}

void TQuery::AddSQL(const std::string& line) {
    CheckInactive();
    FSQL.push_back(line);
}

std::string TQuery::SQLText() const {
    std::string text;
    for (std::size_t i = 0; i < FSQL.size(); ++i) {
        if (i)
            text += '\n';
        text += FSQL[i];
    }
    return text;
}

TFieldDefs TQuery::InternalOpen() {
    std::string text = SQLText();
    if (text.find_first_not_of(" \t\r\n") == std::string::npos)
        DatabaseError("No SQL statement available");
    return EngineCall([&] {
        TSqlConnection connection(FSession.WorkingDirectory());
        auto statement = connection.Prepare(text);
        FRows.clear();
        FRowsCut = false;
        std::vector<TValue> row;
        while (statement->Step()) {
            if (FMaxRows != 0 && FRows.size() == FMaxRows) {
                FRowsCut = true;
                break;
            }
            statement->ReadRow(row);
            FRows.push_back(row);
        }
        TFieldDefs defs;
        for (int i = 0; i < statement->ColumnCount(); ++i) {
            TFieldDef def;
            def.Name = statement->ColumnName(i);
            def.FieldNo = i + 1;
            if (auto type = statement->ColumnType(i)) {
                def.DataType = type->Type;
                def.Size = type->Size;
                def.Precision = def.DataType == TFieldType::ftBCD ? 32 : 0;
            } else {
                // An expression: typed by its first value, strings sized by the longest.
                auto column = static_cast<std::size_t>(i);
                auto first = std::find_if(FRows.begin(), FRows.end(),
                                          [&](const auto& r) { return !r[column].IsNull(); });
                def.DataType =
                    first == FRows.end() ? TFieldType::ftString : TypeByValue((*first)[column]);
                if (def.DataType == TFieldType::ftString)
                    for (const auto& r : FRows)
                        def.Size = std::max(def.Size, Utf8Length(r[column].AsText()));
            }
            def.Desc = LogicalDescOf(def.DataType, def.Size);
            def.Desc.iFldNum = static_cast<UINT16>(def.FieldNo);
            CopyName(def.Desc.szName, def.Name);
            defs.push_back(def);
        }
        return defs;
    });
}

void TQuery::InternalClose() {
    FRows.clear();
}

void TQuery::InternalRead(std::size_t position, std::vector<TValue>& values) {
    values = FRows.at(position);
}

} // namespace engine
