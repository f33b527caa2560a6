/*
 * Presents one axis of the scroll box's Qt scroll bars. The position is kept in the Qt bar alone,
 * while the range is a fixed number stored here or the children's extent asked of the box.
 */
#include "platform/ScrollBoxScrollBar.h"

#include "platform/ScrollBox.h"

#include <QScrollBar>
#include <algorithm>

namespace platform {

namespace {

QScrollBar* BarOf(TScrollBox& box, Qt::Orientation kind) {
    return kind == Qt::Horizontal ? box.horizontalScrollBar() : box.verticalScrollBar();
}

} // namespace

int TControlScrollBar::Position() const {
    return BarOf(FOwner, FKind)->value();
}

void TControlScrollBar::SetPosition(int Value) {
    // Brings the bar's maximum up to date first, so the clamp below does not use an old limit.
    FOwner.UpdateScrollRanges();
    QScrollBar* bar = BarOf(FOwner, FKind);
    bar->setValue(std::clamp(Value, 0, bar->maximum()));
}

int TControlScrollBar::Range() const {
    return FFixedRange >= 0 ? FFixedRange : FOwner.ChildrenExtent(FKind);
}

void TControlScrollBar::SetRange(int Value) {
    // Every negative value is stored as -1, while 0 is a fixed range.
    FFixedRange = Value < 0 ? -1 : Value;
    FOwner.UpdateScrollRanges();
}

bool TControlScrollBar::IsScrollBarVisible() const {
    const int client = FKind == Qt::Horizontal ? FOwner.ClientWidth() : FOwner.ClientHeight();
    return Range() > client;
}

} // namespace platform
