#pragma once

#include "engine/dbase/DbfMdx.h"
#include "engine/io/File.h"

#include <cstdint>
#include <string>
#include <vector>

namespace engine::dbase {

// A single-key index of the dBASE III kind (.NDX): 512-byte pages, numeric
// and date keys as 8-byte doubles. Read only.
class TNdxFile {
public:
    // Throws TEngineError naming the file when its header is impossible.
    explicit TNdxFile(TFile file);

    const std::string& Path() const { return FFile.Path(); }
    const std::string& Expression() const { return FExpression; }
    bool Unique() const { return FUnique; }
    bool NumericKey() const { return FNumeric; } // numbers and dates
    std::uint16_t KeyLength() const { return FKeyLength; }

    // The entries in key order; throws TEngineError(DBIERR_CORRUPT) for a
    // node outside the file or a loop in the tree.
    std::vector<TMdxEntry> Entries() const;

private:
    void Walk(std::uint32_t page, int depth, std::vector<TMdxEntry>& out,
              std::vector<bool>& seen) const;

    TFile FFile;
    std::uint32_t FRoot = 0;
    std::uint16_t FKeyLength = 0;
    std::uint16_t FEntryLength = 0;
    bool FNumeric = false;
    bool FUnique = false;
    std::string FExpression;
};

} // namespace engine::dbase
