#pragma once

// Debian's pxlib as a second reader of Paradox tables, for the tests that
// compare with it. Empty where pxlib is not installed.
#ifdef MORKALINE_HAVE_PXLIB

#include "engine/paradox/PxTable.h"
#include "engine/paradox/test_pxwrite_support.h"
#include "engine/text/CodePage.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>
extern "C" { // the header has no C++ guard of its own
#include <paradox.h>
}

namespace pxtest {

inline void PxlibQuiet(pxdoc_t*, int, const char*, void*) {}

// A table opened by pxlib; Doc is null where pxlib cannot open it. The file
// is opened for reading only: PX_open_file asks for writing too, which the
// read-only fixtures refuse.
struct TPxlibPeer {
    pxdoc_t* Doc = nullptr;
    explicit TPxlibPeer(const std::string& path) {
        FFile = std::fopen(path.c_str(), "rb");
        if (!FFile)
            return;
        Doc = PX_new2(PxlibQuiet, nullptr, nullptr, nullptr);
        if (PX_open_fp(Doc, FFile) < 0) {
            PX_delete(Doc);
            Doc = nullptr;
        }
    }
    ~TPxlibPeer() {
        if (Doc) {
            PX_close(Doc);
            PX_delete(Doc);
        }
        if (FFile)
            std::fclose(FFile);
    }
    TPxlibPeer(const TPxlibPeer&) = delete;
    TPxlibPeer& operator=(const TPxlibPeer&) = delete;

private:
    std::FILE* FFile = nullptr;
};

// The value pxlib decodes from one field of a record it read, against ours.
// Only the scalar types: pxlib's blobs and BCD are not to be trusted.
inline void ExpectPxlibValue(pxdoc_t* doc, const engine::paradox::TPxFieldInfo& f,
                             std::vector<char>& record, const engine::TValue& ours,
                             const engine::TCodePage& page) {
    namespace fldtype = engine::paradox::fldtype;
    char* data = record.data() + f.Offset;
    const int len = f.Size;
    switch (f.TypeCode) {
    case fldtype::Alpha: {
        char* value = nullptr;
        ASSERT_GT(PX_get_data_alpha(doc, data, len, &value), 0);
        EXPECT_EQ(ours.AsText(), page.ToUtf8(value));
        doc->free(doc, value);
        return;
    }
    case fldtype::Short: {
        short value = 0;
        ASSERT_GT(PX_get_data_short(doc, data, len, &value), 0);
        EXPECT_EQ(ours.AsInt(), value);
        return;
    }
    case fldtype::Long:
    case fldtype::AutoInc:
    case fldtype::Date:
    case fldtype::Time: {
        long value = 0;
        ASSERT_GT(PX_get_data_long(doc, data, len, &value), 0);
        const std::int64_t mine = f.TypeCode == fldtype::Date   ? ours.AsDate()
                                  : f.TypeCode == fldtype::Time ? ours.AsTime()
                                                                : ours.AsInt();
        EXPECT_EQ(mine, value);
        return;
    }
    case fldtype::Money:
    case fldtype::Number:
    case fldtype::Timestamp: {
        double value = 0;
        ASSERT_GT(PX_get_data_double(doc, data, len, &value), 0);
        EXPECT_EQ(f.TypeCode == fldtype::Timestamp ? ours.AsTimestamp() : ours.AsFloat(), value);
        return;
    }
    case fldtype::Logical: {
        char value = 0;
        ASSERT_GT(PX_get_data_byte(doc, data, len, &value), 0);
        EXPECT_EQ(ours.AsBool(), value != 0);
        return;
    }
    default:
        return;
    }
}

// pxlib, which knows index files only as tables, reads the records of a
// file of the table layout (.DB, .X*) byte for byte as we do.
inline void ExpectPxlibReadsTheRecords(const std::string& path) {
    SCOPED_TRACE(path);
    const std::vector<std::byte> ours = pxwtest::ChainRecords(path);
    TPxlibPeer peer(path);
    ASSERT_NE(peer.Doc, nullptr) << "pxlib cannot open it";
    pxdoc_t* doc = peer.Doc;
    const int n = PX_get_num_records(doc);
    const int size = doc->px_head->px_recordsize;
    ASSERT_EQ(static_cast<std::size_t>(n) * static_cast<std::size_t>(size), ours.size());
    std::vector<char> record(static_cast<std::size_t>(size));
    for (int i = 0; i < n; ++i) {
        ASSERT_NE(PX_get_record(doc, i, record.data()), nullptr);
        ASSERT_EQ(std::memcmp(record.data(), ours.data() + std::size_t(i) * size, record.size()), 0)
            << "record " << i;
    }
}

} // namespace pxtest

#endif
