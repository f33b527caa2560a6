#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace morkalinedb {

// Writes CSV records to a stream: fields separated by commas, lines ended by
// LF, a field quoted (with its quotes doubled) when it holds a comma, a quote,
// CR or LF, as RFC 4180 asks.
class TCsvWriter {
public:
    explicit TCsvWriter(std::ostream& out) : FOut(out) {}

    void WriteRecord(const std::vector<std::string>& fields);
    static void AppendField(std::string& line, std::string_view field);

private:
    std::ostream& FOut;
    std::string FLine;
};

} // namespace morkalinedb
