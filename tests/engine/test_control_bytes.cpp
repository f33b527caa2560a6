// Errors name files and quote their bytes: a table name holding a terminal's
// escape sequence, or a field type that is a control byte, reaches the
// message escaped (\x1b), never raw.

#include "engine/EngineError.h"
#include "engine/components/DatabaseError.h"
#include "engine/components/Table.h"
#include "engine/dbase/DbfCreate.h"
#include "engine/test_px_support.h"

#include <string>

using namespace engine;

namespace {

bool HasControlBytes(const std::string& s) {
    for (unsigned char c : s)
        if (c < 0x20 || c == 0x7F)
            return true;
    return false;
}

std::string OpenError(const std::string& path) {
    TTable t;
    t.SetTableName(path);
    try {
        t.Open();
    } catch (const EDatabaseError& e) {
        return e.what();
    }
    return "(opened)";
}

TEST(ControlBytes, MessagesShowThemEscaped) {
    pxtest::TTempDir dir;
    // A dBASE table whose field has the type 0x1E.
    const std::string odd = dir / "ODD.DBF";
    dbase::TDbfTableShape shape;
    shape.Fields = {{"NAME", 'C', 10}};
    dbase::CreateDbfTable(odd, shape);
    auto bytes = pxtest::ReadBytes(odd);
    bytes.at(32 + 11) = std::byte{0x1E};
    pxtest::WriteBytes(odd, bytes);
    // A file that is no table, named with an escape sequence that clears a screen.
    const std::string named = dir / "x\x1b[2J\x9b\n.db";
    pxtest::WriteBytes(named, std::vector<std::byte>(100, std::byte{0x07}));

    struct TCase {
        std::string Path;
        const char* Shows;
    } cases[] = {{odd, "'\\x1e'"}, {named, "x\\x1b[2J\\x9b\\x0a.db"}};
    for (const TCase& c : cases) {
        const std::string error = OpenError(c.Path);
        EXPECT_FALSE(HasControlBytes(error)) << error;
        EXPECT_NE(error.find(c.Shows), std::string::npos) << error;
    }
}

TEST(ControlBytes, EscapingKeepsTextAndUtf8AndIsStable) {
    struct TCase {
        std::string In, Out;
    } cases[] = {
        {"plain ORDERS.DB", "plain ORDERS.DB"},
        {"Müller – 東京 😀", "Müller – 東京 😀"},
        {"a\tb\r\nc\x7f", "a\\x09b\\x0d\\x0ac\\x7f"},
        {"\xc2\x9b"
         "31m",
         "\\xc2\\x9b31m"},                   // C1 CSI as UTF-8
        {"\xe9t\xe9", "\\xe9t\\xe9"},        // Latin-1, not UTF-8
        {"\xed\xa0\x80", "\\xed\\xa0\\x80"}, // a surrogate
        {"cut \xe6\x9d", "cut \\xe6\\x9d"},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(EscapeControlBytes(c.In), c.Out);
        EXPECT_EQ(EscapeControlBytes(c.Out), c.Out);
    }
    EXPECT_EQ(EscapeControlBytes("a\tb\nc\r", "\n\t"), "a\tb\nc\\x0d");
}

} // namespace
