#pragma once

// Benchmark tables written by Debian's pxlib, so that what the engine reads
// was not made by the engine's own writer. Each table is written once into a
// cache folder and reused; a table is written under a temporary name first so
// that an interrupted run never leaves a short table behind.

// paradox.h declares C functions without a C++ guard.
extern "C" {
#include <paradox.h>
}

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace benchtables {

// One record of the scan table; the same values go into SQLite's native
// table so that both sides answer the same queries.
struct TRow {
    std::string Name;         // NAME A20: lower-case letters, about a third hold an 'x'
    double Amount;            // AMOUNT N
    short Qty;                // QTY S
    int MasterId;             // MASTERID I: 1..1000, the key of the master table
    int Year, Month, Day;     // DAY D
    bool Flag;                // FLAG L
    double Price;             // PRICE $
    int Hour, Minute, Second; // STAMP @ (with the date of DAY)

    // Paradox day numbers count from 0001-01-01 = 1.
    int DayNumber() const {
        using namespace std::chrono;
        const sys_days d = year{Year} / Month / Day;
        return static_cast<int>(d.time_since_epoch().count()) + 719163;
    }
    double Timestamp() const {
        return static_cast<double>(DayNumber()) * 86400000.0 +
               ((Hour * 60 + Minute) * 60 + Second) * 1000.0;
    }
};

inline TRow MakeRow(std::uint32_t i) {
    TRow r;
    std::uint32_t s = i * 2654435761u + 12345u;
    const int len = 6 + static_cast<int>(s % 10);
    for (int k = 0; k < len; ++k) {
        s = s * 1103515245u + 12345u;
        // 23 letters without 'x' most of the time, so '%x%' matches a part of them.
        const std::uint32_t pick = (s >> 16) % 64;
        r.Name.push_back(pick == 0 ? 'x' : static_cast<char>('a' + (pick % 23)));
    }
    r.Amount = static_cast<double>(i % 100000) * 0.25 - 1000.0;
    r.Qty = static_cast<short>(static_cast<int>(i % 30000) - 15000);
    r.MasterId = static_cast<int>(i % 1000) + 1;
    r.Year = 1990 + static_cast<int>(i % 30);
    r.Month = 1 + static_cast<int>(i % 12);
    r.Day = 1 + static_cast<int>(i % 28);
    r.Flag = (i & 1) != 0;
    r.Price = static_cast<double>(i % 1000) * 1.5;
    r.Hour = static_cast<int>(i % 24);
    r.Minute = static_cast<int>(i % 60);
    r.Second = static_cast<int>((i / 7) % 60);
    return r;
}

// MASTER: ID I (key), TITLE A30.
inline std::string MasterTitle(int id) {
    return "master " + std::to_string(id);
}

inline std::filesystem::path CacheFolder() {
    if (const char* env = std::getenv("MORKALINE_BENCH_CACHE"))
        return env;
    return std::filesystem::temp_directory_path() / "morkaline-bench";
}

namespace detail {

struct TFieldDef {
    const char* Name;
    char Type;
    int Length;
};

inline pxdoc_t* Create(const std::string& path, const std::vector<TFieldDef>& columns,
                       int primaryKeys, int fileType = -1) {
    pxdoc_t* doc = PX_new();
    if (!doc)
        throw std::runtime_error("pxlib: PX_new failed");
    // pxlib takes the field list over and frees it with its own allocator.
    auto* fields = static_cast<pxfield_t*>(
        doc->malloc(doc, sizeof(pxfield_t) * columns.size(), "bench fields"));
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const std::size_t n = std::strlen(columns[i].Name) + 1;
        fields[i].px_fname = static_cast<char*>(doc->malloc(doc, n, "bench field name"));
        std::memcpy(fields[i].px_fname, columns[i].Name, n);
        fields[i].px_ftype = columns[i].Type;
        fields[i].px_flen = columns[i].Length;
        fields[i].px_fdc = 0;
    }
    const int type = fileType >= 0 ? fileType
                     : primaryKeys ? pxfFileTypIndexDB
                                   : pxfFileTypNonIndexDB;
    if (PX_create_file(doc, fields, static_cast<int>(columns.size()), path.c_str(), type) < 0) {
        PX_delete(doc);
        throw std::runtime_error("pxlib: cannot create " + path);
    }
    // Needs the header PX_create_file made; on a .DB it also makes it keyed.
    if (primaryKeys && type == pxfFileTypIndexDB)
        PX_set_value(doc, "numprimkeys", static_cast<float>(primaryKeys));
    return doc;
}

inline void Finish(pxdoc_t* doc, const std::filesystem::path& tmp,
                   const std::filesystem::path& path) {
    PX_close(doc);
    PX_delete(doc);
    std::filesystem::rename(tmp, path);
}

} // namespace detail

// A copy of a table's file made as `cp` makes it, in large writes, under
// CacheFolder()/copied. A file pxlib wrote record by record reads from the
// page cache several times slower than the same bytes written in large
// pieces, which would flatter any ratio to a plain read of it.
inline std::string CopiedTable(const std::string& path) {
    const auto folder = CacheFolder() / "copied";
    std::filesystem::create_directories(folder);
    const auto copy = folder / std::filesystem::path(path).filename();
    if (std::filesystem::exists(copy) &&
        std::filesystem::file_size(copy) == std::filesystem::file_size(path))
        return copy.string();
    const auto tmp = folder / "WRITING.DB";
    std::FILE* in = std::fopen(path.c_str(), "rb");
    std::FILE* out = std::fopen(tmp.string().c_str(), "wb");
    if (!in || !out) {
        if (in)
            std::fclose(in);
        if (out)
            std::fclose(out);
        throw std::runtime_error("cannot copy " + path);
    }
    std::setvbuf(out, nullptr, _IONBF, 0);
    std::vector<char> buffer(1 << 20);
    std::size_t got;
    bool written = true;
    while (written && (got = std::fread(buffer.data(), 1, buffer.size(), in)) > 0)
        written = std::fwrite(buffer.data(), 1, got, out) == got;
    std::fclose(in);
    if (std::fclose(out) != 0 || !written)
        throw std::runtime_error("cannot write " + tmp.string());
    std::filesystem::rename(tmp, copy);
    return copy.string();
}

// The scan table of `records` records: NAME A20, AMOUNT N, QTY S, MASTERID I,
// DAY D, FLAG L, PRICE $, STAMP @.
inline std::string ScanTable(std::uint32_t records) {
    const auto folder = CacheFolder();
    std::filesystem::create_directories(folder);
    const auto path = folder / ("SCAN" + std::to_string(records) + ".DB");
    if (std::filesystem::exists(path))
        return path.string();
    const auto tmp = folder / ("WRITING" + std::to_string(records) + ".DB");
    pxdoc_t* doc = detail::Create(tmp.string(),
                                  {{"NAME", pxfAlpha, 20},
                                   {"AMOUNT", pxfNumber, 8},
                                   {"QTY", pxfShort, 2},
                                   {"MASTERID", pxfLong, 4},
                                   {"DAY", pxfDate, 4},
                                   {"FLAG", pxfLogical, 1},
                                   {"PRICE", pxfCurrency, 8},
                                   {"STAMP", pxfTimestamp, 8}},
                                  0);
    std::vector<char> buf(static_cast<std::size_t>(PX_get_recordsize(doc)));
    for (std::uint32_t i = 0; i < records; ++i) {
        const TRow r = MakeRow(i);
        char* p = buf.data();
        std::string name = r.Name;
        PX_put_data_alpha(doc, p, 20, name.data());
        PX_put_data_double(doc, p + 20, 8, r.Amount);
        PX_put_data_short(doc, p + 28, 2, r.Qty);
        PX_put_data_long(doc, p + 30, 4, r.MasterId);
        PX_put_data_long(doc, p + 34, 4, r.DayNumber());
        PX_put_data_byte(doc, p + 38, 1, r.Flag ? 1 : 0);
        PX_put_data_double(doc, p + 39, 8, r.Price);
        PX_put_data_double(doc, p + 47, 8, r.Timestamp());
        if (PX_put_record(doc, buf.data()) < 0)
            throw std::runtime_error("pxlib: cannot write record " + std::to_string(i));
    }
    detail::Finish(doc, tmp, path);
    return path.string();
}

// MASTER.DB, keyed on ID (1..1000) with its .PX: ID I, TITLE A30.
inline std::string MasterTable() {
    constexpr int Records = 1000;
    const auto folder = CacheFolder();
    std::filesystem::create_directories(folder);
    const auto path = folder / "MASTER.DB";
    const auto index = folder / "MASTER.PX";
    if (std::filesystem::exists(path) && std::filesystem::exists(index))
        return path.string();
    // The .PX is written first under its final name: a table without its
    // .DB is not looked for, and the .DB is renamed into place last.
    const auto tmp = folder / "WRITINGM.DB";
    pxdoc_t* doc = detail::Create(tmp.string(), {{"ID", pxfLong, 4}, {"TITLE", pxfAlpha, 30}}, 1);
    std::vector<char> buf(static_cast<std::size_t>(PX_get_recordsize(doc)));
    for (int id = 1; id <= Records; ++id) {
        std::string title = MasterTitle(id);
        PX_put_data_long(doc, buf.data(), 4, id);
        PX_put_data_alpha(doc, buf.data() + 4, 30, title.data());
        if (PX_put_record(doc, buf.data()) < 0)
            throw std::runtime_error("pxlib: cannot write master record " + std::to_string(id));
    }
    pxdoc_t* px = detail::Create(index.string(), {{"ID", pxfLong, 4}}, 1, pxfFileTypPrimIndex);
    if (PX_write_primary_index(doc, px) < 0)
        throw std::runtime_error("pxlib: cannot write " + index.string());
    PX_close(px);
    PX_delete(px);
    detail::Finish(doc, tmp, path);
    return path.string();
}

} // namespace benchtables
