/*
 * Holds text bound for a terminal until a line feed arrives, 4096 bytes gather or the stream is
 * flushed, then escapes its control bytes and passes it to the stream's original buffer. The guard
 * swaps the holding buffer in and later undoes the swap.
 */
#include "tools/morkaline-db/TerminalOutput.h"

#include "engine/EngineError.h"

#include <unistd.h>

namespace morkalinedb {

namespace {

constexpr std::size_t Chunk = 4096;

// Where the last character of `s` begins when its UTF-8 sequence is cut
// short; s.size() when it is whole (or no UTF-8 at all).
std::size_t CutCharacter(const std::string& s) {
    // A cut UTF-8 sequence has its lead byte among the last three bytes. Text ending in E2 82
    // finds E2 at back 2, needs 3, and is cut before E2.
    for (std::size_t back = 1; back <= 3 && back <= s.size(); ++back) {
        const auto b = static_cast<unsigned char>(s[s.size() - back]);
        if ((b & 0xC0) == 0x80)
            continue; // a continuation byte: look further back
        const std::size_t need = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
        return need > back ? s.size() - back : s.size();
    }
    return s.size();
}

} // namespace

void TTerminalBuffer::Drain(bool all) {
    // Bytes of a cut character stay in FHeld, where the next write can complete them before they
    // are escaped.
    const std::size_t end = all ? FHeld.size() : CutCharacter(FHeld);
    const std::string shown =
        engine::EscapeControlBytes(std::string_view(FHeld).substr(0, end), "\n\t");
    FTarget->sputn(shown.data(), static_cast<std::streamsize>(shown.size()));
    FHeld.erase(0, end);
}

// No put area is set, so single characters arrive here one by one.
TTerminalBuffer::int_type TTerminalBuffer::overflow(int_type c) {
    if (traits_type::eq_int_type(c, traits_type::eof()))
        return traits_type::not_eof(c);
    FHeld += traits_type::to_char_type(c);
    if (FHeld.size() >= Chunk || traits_type::to_char_type(c) == '\n')
        Drain(false);
    return c;
}

std::streamsize TTerminalBuffer::xsputn(const char* s, std::streamsize n) {
    FHeld.append(s, static_cast<std::size_t>(n));
    if (FHeld.size() >= Chunk || FHeld.find('\n') != std::string::npos)
        Drain(false);
    return n;
}

int TTerminalBuffer::sync() {
    Drain(false);
    return FTarget->pubsync();
}

TTerminalGuard::TTerminalGuard(std::ostream& stream, int fd) : FStream(stream) {
    if (!::isatty(fd))
        return;
    FBuffer = std::make_unique<TTerminalBuffer>(stream.rdbuf());
    FOriginal = stream.rdbuf(FBuffer.get());
}

TTerminalGuard::~TTerminalGuard() {
    if (!FBuffer)
        return;
    // The flush must come while the buffer is still installed. FOriginal goes back before the
    // reset, so the stream never points at a destroyed buffer.
    FStream.flush();
    FStream.rdbuf(FOriginal);
    FBuffer.reset(); // writes what it still holds
    FOriginal->pubsync();
}

} // namespace morkalinedb
