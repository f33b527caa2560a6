// A dBASE table with its memo file and production index, as the cursor opens
// them: the input is split into the .DBF, the .DBT and the .MDX. Every
// record, memo and tag order is read; a bad file must end in a TEngineError,
// never a read past its bytes.
#include "FuzzFiles.h"
#include "engine/EngineError.h"
#include "engine/dbase/DbfCursor.h"
#include "engine/dbase/DbfHeader.h"

#include <cstddef>
#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzfiles::TSplitter split(std::span(data, size));
    const auto dbf = split.Next();
    const auto dbt = split.Next();
    const auto mdx = split.Rest();
    // The header parser alone, against a file larger than the bytes given.
    try {
        const auto bytes = std::as_bytes(dbf);
        const auto h = engine::dbase::ParseDbfHeader(bytes, bytes.size() + (1u << 20), "fuzz.dbf");
        for (const auto& f : h.Fields)
            if (f.Offset + f.Length > h.RecordLength)
                __builtin_trap(); // a field past the record would be read outside it
    } catch (const engine::TEngineError&) {
    }
    const std::string path = fuzzfiles::Write("fuzz.dbf", dbf);
    fuzzfiles::Write("fuzz.dbt", dbt);
    fuzzfiles::Write("fuzz.mdx", mdx);
    try {
        auto cursor =
            engine::dbase::TDbfCursor::Open(path, engine::dbiREADONLY, engine::dbiOPENSHARED);
        std::vector<engine::TValue> values;
        auto readAll = [&] {
            for (engine::UINT32 i = 0; i < cursor->RecordCount() && i < 4096; ++i) {
                cursor->ReadRecord(i, values);
                for (const auto& v : values)
                    try {
                        (void)cursor->ReadBlob(v);
                    } catch (const engine::TEngineError&) {
                    }
            }
        };
        readAll();
        for (const auto& index : cursor->IndexDescs()) {
            try {
                cursor->SwitchToIndex(engine::NameOf(index.szTagName));
                readAll();
            } catch (const engine::TEngineError&) {
            }
        }
    } catch (const engine::TEngineError&) {
    }
    return 0;
}
