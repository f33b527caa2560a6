// A dBASE memo file in both layouts. The first four bytes of the input pick
// the block to read; every memo must be read within the file or refused with
// a TEngineError.
#include "FuzzFiles.h"
#include "engine/EngineError.h"
#include "engine/dbase/DbfMemo.h"

#include <cstddef>
#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4)
        return 0;
    const std::uint32_t pick =
        data[0] | data[1] << 8 | data[2] << 16 | static_cast<std::uint32_t>(data[3]) << 24;
    const std::string path = fuzzfiles::Write("fuzz.dbt", std::span(data + 4, size - 4));
    for (auto layout : {engine::dbase::TDbtLayout::Three, engine::dbase::TDbtLayout::Four}) {
        try {
            engine::dbase::TDbtFile memo(engine::TFile(path), layout);
            for (std::uint32_t block : {1u, 2u, 3u, pick, pick % 64}) {
                try {
                    const auto extent = memo.Locate(block);
                    if (extent.Offset + extent.Length > size - 4)
                        __builtin_trap(); // a memo past the end of the file
                    (void)memo.Read(block);
                } catch (const engine::TEngineError&) {
                }
            }
        } catch (const engine::TEngineError&) {
        }
    }
    return 0;
}
