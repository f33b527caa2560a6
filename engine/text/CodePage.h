#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace engine {

// Text of a table's code page to and from UTF-8, over glibc's iconv. Single-
// byte code pages are turned into a 256-entry table once, so decoding a field
// is a table lookup per byte; other code pages (936) go through iconv.
class TCodePage {
public:
    // Cached per code page number (437, 850, 1252, 936 ...); throws
    // TEngineError(DBIERR_NOTSUPPORTED) when iconv has no such code page.
    static const TCodePage& Get(int codePage);
    // The iconv name of a code page number, "" when the number is unknown.
    static std::string IconvName(int codePage);
    // Code page of a language-driver name ("ascii", "ANSII850", "BLROM800" ...),
    // 0 when the name is not known.
    static int ForLanguageDriver(std::string_view driverName);

    int Number() const { return FNumber; }
    const std::string& Name() const { return FName; }
    bool SingleByte() const { return FSingleByte; }
    // Bytes below 0x80 are the same characters in UTF-8 (true for most pages).
    bool AsciiSame() const { return FAsciiSame; }

    // Appends the UTF-8 form of bytes in this code page; bytes that do not
    // convert become U+FFFD.
    void AppendUtf8(std::string& out, std::span<const std::byte> bytes) const;
    std::string ToUtf8(std::string_view bytes) const;
    // The bytes of UTF-8 text in this code page; characters it cannot hold
    // become '?'.
    std::string FromUtf8(std::string_view utf8) const;

    TCodePage(const TCodePage&) = delete;
    TCodePage& operator=(const TCodePage&) = delete;

private:
    TCodePage(int number, std::string name);
    std::string Convert(std::string_view bytes, const char* from, const char* to,
                        std::string_view replacement) const;

    int FNumber;
    std::string FName;
    bool FSingleByte = false;
    bool FAsciiSame = false;
    // UTF-8 of each byte: up to 3 bytes, length in the 4th.
    std::array<std::array<char, 4>, 256> FTable{};
};

// The bytes are well-formed UTF-8.
bool ValidUtf8(std::span<const std::byte> bytes);

} // namespace engine
