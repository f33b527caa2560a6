// The two index files of a dBASE table: the input is read as a production
// index (.MDX) with all its tags walked and their keys decoded, and as a
// single index (.NDX). A bad file must end in a TEngineError.
#include "FuzzFiles.h"
#include "engine/EngineError.h"
#include "engine/dbase/DbfCodePage.h"
#include "engine/dbase/DbfMdx.h"
#include "engine/dbase/DbfNdx.h"

#include <cstddef>
#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = fuzzfiles::Write("fuzz.mdx", std::span(data, size));
    static const engine::dbase::TDbfText text(437);
    try {
        engine::dbase::TMdxFile mdx{engine::TFile(path)};
        for (const auto& tag : mdx.Tags()) {
            try {
                for (const auto& e : mdx.Entries(tag))
                    (void)engine::dbase::TMdxFile::DecodeKey(tag.KeyType, e.Key, text);
            } catch (const engine::TEngineError&) {
            }
        }
    } catch (const engine::TEngineError&) {
    }
    try {
        engine::dbase::TNdxFile ndx{engine::TFile(path)};
        for (const auto& e : ndx.Entries())
            (void)engine::dbase::TMdxFile::DecodeKey(ndx.NumericKey() ? 'D' : 'C', e.Key, text);
    } catch (const engine::TEngineError&) {
    }
    return 0;
}
