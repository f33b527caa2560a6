#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace morkalinedb {

// Builds compact JSON text on one line. Strings are written as valid UTF-8 with
// control characters escaped; bytes that are not UTF-8 become U+FFFD, so the
// output stays valid whatever a table holds.
class TJsonWriter {
public:
    TJsonWriter& BeginObject();
    TJsonWriter& EndObject();
    TJsonWriter& BeginArray();
    TJsonWriter& EndArray();
    // The name of the next member of the open object.
    TJsonWriter& Key(std::string_view name);
    TJsonWriter& String(std::string_view text);
    TJsonWriter& Int(std::int64_t value);
    TJsonWriter& UInt(std::uint64_t value);
    TJsonWriter& Double(double value); // non-finite values as null
    TJsonWriter& Bool(bool value);
    TJsonWriter& Null();

    const std::string& Text() const { return FText; }

    // Appends `text` as a quoted JSON string.
    static void AppendString(std::string& out, std::string_view text);

private:
    void BeforeValue();

    std::string FText;
    // Per open container: true once it holds a member.
    std::vector<bool> FHasItems;
    bool FAfterKey = false;
};

} // namespace morkalinedb
