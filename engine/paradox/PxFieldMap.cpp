#include "engine/paradox/PxFieldMap.h"

namespace engine::paradox {

TPxTypeMap MapPxType(std::uint8_t typeCode) {
    using namespace fldtype;
    switch (typeCode) {
    case Alpha:
        return {fldPDXCHAR, fldZSTRING, 0};
    case Date:
        return {fldPDXDATE, fldDATE, 0};
    case Short:
        return {fldPDXSHORT, fldINT16, 0};
    case Long:
        return {fldPDXLONG, fldINT32, 0};
    case Money:
        return {fldPDXMONEY, fldFLOAT, fldstMONEY};
    case Number:
        return {fldPDXNUM, fldFLOAT, 0};
    case Logical:
        return {fldPDXBOOL, fldBOOL, 0};
    case Memo:
        return {fldPDXMEMO, fldBLOB, fldstMEMO};
    case Binary:
        return {fldPDXBINARYBLOB, fldBLOB, fldstBINARY};
    case FmtMemo:
        return {fldPDXFMTMEMO, fldBLOB, fldstFMTMEMO};
    case Ole:
        return {fldPDXOLEBLOB, fldBLOB, fldstOLEOBJ};
    case Graphic:
        return {fldPDXGRAPHIC, fldBLOB, fldstGRAPHIC};
    case Time:
        return {fldPDXTIME, fldTIME, 0};
    case Timestamp:
        return {fldPDXDATETIME, fldTIMESTAMP, 0};
    case AutoInc:
        return {fldPDXAUTOINC, fldINT32, fldstAUTOINC};
    case Bcd:
        return {fldPDXBCD, fldBCD, 0};
    case Bytes:
        return {fldPDXBYTES, fldBYTES, 0};
    default:
        return {};
    }
}

namespace {

// Bytes of the logical record buffer per type. Blob slots keep the physical
// size: they carry the leader and the control bytes.
constexpr UINT16 BcdLogicalSize = 34; // FMTBcd

UINT16 LogicalLength(const TPxFieldInfo& field, UINT16 logicalType) {
    switch (logicalType) {
    case fldZSTRING:
        return static_cast<UINT16>(field.Size + 1);
    case fldDATE:
    case fldINT32:
    case fldTIME:
        return 4;
    case fldINT16:
    case fldBOOL:
        return 2;
    case fldFLOAT:
    case fldTIMESTAMP:
        return 8;
    case fldBCD:
        return BcdLogicalSize;
    default:
        return field.Size;
    }
}

} // namespace

FLDDesc LogicalFieldDesc(const TPxFieldInfo& field, UINT16 logicalOffset) {
    TPxTypeMap map = MapPxType(field.TypeCode);
    FLDDesc d{};
    d.iFldNum = field.Number;
    CopyName(d.szName, field.Name);
    d.iFldType = map.Logical;
    d.iSubType = map.SubType;
    switch (map.Logical) {
    case fldZSTRING:
    case fldBYTES:
        d.iUnits1 = static_cast<INT16>(field.Size);
        break;
    case fldBLOB:
        // The leader: the part of the value kept in the record.
        d.iUnits1 = static_cast<INT16>(field.Size >= 10 ? field.Size - 10 : 0);
        break;
    case fldBCD:
        d.iUnits1 = 32;
        d.iUnits2 = static_cast<INT16>(field.Decimals());
        break;
    default:
        break;
    }
    d.iOffset = logicalOffset;
    d.iLen = LogicalLength(field, map.Logical);
    d.iNullOffset = 0;
    d.efldvVchk = fldvNOCHECKS;
    d.efldrRights = fldrREADWRITE;
    d.bCalcField = FALSE16;
    return d;
}

} // namespace engine::paradox
