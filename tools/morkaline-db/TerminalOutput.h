#pragma once

#include <memory>
#include <ostream>
#include <streambuf>
#include <string>

namespace morkalinedb {

// What the tool prints to a terminal goes through this: the values and names
// it prints come from table files, and their control bytes are shown escaped
// (\x1b) instead of driving the terminal. Line feeds and tabs are kept. Output
// to a file or a pipe is left byte for byte.
class TTerminalBuffer : public std::streambuf {
public:
    explicit TTerminalBuffer(std::streambuf* target) : FTarget(target) {}
    ~TTerminalBuffer() override { Drain(true); }
    TTerminalBuffer(const TTerminalBuffer&) = delete;
    TTerminalBuffer& operator=(const TTerminalBuffer&) = delete;

protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* s, std::streamsize n) override;
    int sync() override;

private:
    // Writes what is held, but for the start of a character cut at its end
    // (unless `all`).
    void Drain(bool all);

    std::streambuf* FTarget;
    std::string FHeld;
};

// Puts a TTerminalBuffer in front of `stream` while it lives, when `fd` is a
// terminal.
class TTerminalGuard {
public:
    TTerminalGuard(std::ostream& stream, int fd);
    ~TTerminalGuard();
    TTerminalGuard(const TTerminalGuard&) = delete;
    TTerminalGuard& operator=(const TTerminalGuard&) = delete;

private:
    std::ostream& FStream;
    std::streambuf* FOriginal = nullptr;
    std::unique_ptr<TTerminalBuffer> FBuffer;
};

} // namespace morkalinedb
