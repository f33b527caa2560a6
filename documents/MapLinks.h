#pragma once

#include "diagram/LinkIndex.h"
#include "platform/CanvasTypes.h"

#include <QList>
#include <vector>

class TLinkPaint;
class TMapForm;
class TTablePaint;

// The links of the map: built from the boxes' constraints when tables come onto the map,
// scaled with the zoom, redrawn on request, and found under the mouse.
class TMapLinks {
public:
    explicit TMapLinks(TMapForm& Form);

    // Every box makes its links before any master box lists those that end at it.
    void CreateAllLinks();
    // The links the given boxes make, and those that end at them from boxes of the list.
    // Boxes already on the map make none towards them.
    void CreateLinksFor(const QList<TTablePaint*>& Boxes);
    // From OldZoom to NewZoom: the ends and nodes of every link, or, with Boxes, of the links
    // whose two boxes are both in it. UpdateEnds first puts the ends back on the brackets.
    void RescaleLinks(const QList<TTablePaint*>* Boxes, bool UpdateEnds, double OldZoom,
                      double NewZoom);
    // Each link draws itself again; nothing else changes.
    void RefreshAllLinks();

    // The hit test of the map: the first link in stacking order near the surface point P. A
    // hit keeps its segment and P in the map state.
    TLinkPaint* FindLinkAt(const platform::TPoint& P);
    // In stacking order.
    const std::vector<TLinkPaint*>& Links() { return FIndex.Links(); }

private:
    TMapForm& FForm;
    TLinkIndex FIndex;
};
