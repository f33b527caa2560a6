#pragma once

#include <Qt>

namespace platform {

class TScrollBox;

// One scroll bar of a scroll box. Position is how far the content is scrolled; Range is
// the extent of the content, the right (bottom) edge of the farthest child plus Position,
// unless the program fixes it.
class TControlScrollBar {
public:
    TControlScrollBar(TScrollBox& Owner, Qt::Orientation Kind) : FOwner(Owner), FKind(Kind) {}

    Qt::Orientation Kind() const { return FKind; }
    int Position() const;
    // Clamped to 0 .. Range - client size; the children move by the difference.
    void SetPosition(int Value);
    int ScrollPos() const { return Position(); }

    int Range() const;
    // A fixed range; a negative value makes the range follow the children again.
    void SetRange(int Value);
    bool RangeFollowsChildren() const { return FFixedRange < 0; }

    // Range larger than the client area: the bar is shown.
    bool IsScrollBarVisible() const;

private:
    TScrollBox& FOwner;
    Qt::Orientation FKind;
    int FFixedRange = -1;
};

} // namespace platform
