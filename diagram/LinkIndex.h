#pragma once

#include "platform/CanvasTypes.h"

#include <cstdint>
#include <vector>

class TLinkPaint;

namespace platform {
class TScrollBox;
}

// The links of a map in stacking order, and the link hit test over them. The test gives
// what a walk over every link in stacking order gives, without the walk: each link is filed
// under the cells of a grid that its grown bounds meet, and only the links of the cell under
// the point are tried, in stacking order. Both are rebuilt when a link is made, freed or
// reshaped; links keep their order among themselves (only boxes change places in the
// stacking order).
class TLinkIndex {
public:
    explicit TLinkIndex(const platform::TScrollBox& Map);

    const std::vector<TLinkPaint*>& Links();
    // The first link near P and the segment hit; nullptr when none is near.
    TLinkPaint* FindLinkAt(const platform::TPoint& P, int& Segment);

private:
    void BuildGrid();
    // The cell holding a surface point, or -1 outside the grid.
    int CellAt(const platform::TPoint& P) const;

    const platform::TScrollBox& FMap;
    std::uint64_t FSetBuilt = ~std::uint64_t{0};
    std::uint64_t FShapeBuilt = ~std::uint64_t{0};
    std::vector<TLinkPaint*> FLinks;
    // Where each link can be hit, so that most misses do not reach the link itself.
    std::vector<platform::TRect> FAreas;
    platform::TRect FArea;
    int FCellSize = 1;
    int FColumns = 0;
    int FRows = 0;
    // The links of cell C are FEntries[FCellStart[C]] up to FEntries[FCellStart[C + 1]],
    // as indexes into FLinks in increasing order.
    std::vector<int> FCellStart;
    std::vector<int> FEntries;
};
