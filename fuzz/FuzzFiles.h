#pragma once

// The engine reads tables through file descriptors and finds companions by
// name, so a fuzzed input is written to a real file in a folder of this
// process (on the temporary file system) before each run.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <system_error>
#include <unistd.h>

namespace fuzzfiles {

inline const std::filesystem::path& Folder() {
    static const std::filesystem::path folder = [] {
        std::filesystem::path base = std::filesystem::is_directory("/dev/shm")
                                         ? std::filesystem::path("/dev/shm")
                                         : std::filesystem::temp_directory_path();
        auto p = base / ("morkaline-fuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(p);
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(Folder(), ec);
        });
        return p;
    }();
    return folder;
}

inline std::string Write(const std::string& name, std::span<const std::uint8_t> bytes) {
    const auto path = Folder() / name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return path.string();
}

inline void Remove(const std::string& name) {
    std::error_code ec;
    std::filesystem::remove(Folder() / name, ec);
}

// Splits an input into parts: each but the last is preceded by its length as
// a little-endian u32 (clamped to what is left).
class TSplitter {
public:
    explicit TSplitter(std::span<const std::uint8_t> data) : FRest(data) {}
    std::span<const std::uint8_t> Next() {
        if (FRest.size() < 4)
            return Take(FRest.size());
        const std::uint32_t n =
            FRest[0] | FRest[1] << 8 | FRest[2] << 16 | static_cast<std::uint32_t>(FRest[3]) << 24;
        FRest = FRest.subspan(4);
        return Take(n < FRest.size() ? n : FRest.size());
    }
    std::span<const std::uint8_t> Rest() const { return FRest; }

private:
    std::span<const std::uint8_t> Take(std::size_t n) {
        auto part = FRest.first(n);
        FRest = FRest.subspan(n);
        return part;
    }
    std::span<const std::uint8_t> FRest;
};

} // namespace fuzzfiles
