#pragma once

#include "platform/CanvasTypes.h"
#include "platform/ScrollBoxCustomControl.h"

#include <QString>
#include <cstdint>
#include <vector>

class TMapHost;

namespace platform {
class TCanvas;
}
class TTablePaint;

// One referential-integrity constraint on the map: a polyline from the bracket of the
// dependent table's box (its start) through its nodes to the bracket of the master table's
// box (its end), in surface coordinates. It has no area: it draws itself on the map surface
// when asked to. Visible (the control's own flag) says whether it is drawn; it is cleared
// while one of its boxes is pressed or dragged.
class TLinkPaint : public platform::TCustomControl {
public:
    TLinkPaint(TMapHost& AHost, platform::TScrollBox* AParent);
    ~TLinkPaint() override;

    // The two boxes, not owned, and the names that identify the link in a map file: the
    // upper-case table keys and the constraint's name.
    void Identify(TTablePaint* Master, TTablePaint* Dependent, const QString& ConstraintName,
                  const QString& DependentName, const QString& MasterName);
    TTablePaint* MasterBox() const { return FMasterBox; }
    TTablePaint* DependentBox() const { return FDependentBox; }
    const QString& ConstraintName() const { return FConstraintName; }
    const QString& DependentName() const { return FDependentName; }
    const QString& MasterName() const { return FMasterName; }

    // After each of these the old pair is the line as it was before the call.
    void SetStart(const platform::TPoint& P);
    void SetEnd(const platform::TPoint& P);
    void SetEnds(const platform::TPoint& Start, const platform::TPoint& End);
    const platform::TPoint& Start() const { return FStart; }
    const platform::TPoint& End() const { return FEnd; }
    const platform::TPoint& OldStart() const { return FOldStart; }
    const platform::TPoint& OldEnd() const { return FOldEnd; }

    // An Index below 0 or past the last node appends.
    void InsertNode(int Index, int X, int Y);
    // A negative Index is ignored.
    void DeleteNode(int Index);
    void SetNode(int Index, const platform::TPoint& P);
    const std::vector<platform::TPoint>& Nodes() const { return FNodes; }
    int NodeCount() const { return static_cast<int>(FNodes.size()); }

    // Smallest and largest x and y of the ends and nodes; Right and Bottom are those largest
    // values themselves.
    platform::TRect LinkBounds() const;
    // The pixels Paint may touch, in surface coordinates: the polyline and the node handles
    // around it.
    platform::TRect PaintExtent() const;

    // One of the link's nodes is being dragged on the map surface.
    bool NodeDrag() const { return FNodeDrag; }
    void SetNodeDrag(bool Value) { FNodeDrag = Value; }

    // On the map surface, in its current pen mode; a link whose drawing lies outside the
    // surface's clip costs nothing.
    void Paint() override;
    // The link as Paint draws it when nothing of it is dragged, on any canvas in surface
    // coordinates (the surface's, a printer's, an export's), in the canvas's pen mode.
    void PaintTo(platform::TCanvas& Canvas) const;
    // The line through the old pair of ends: drawn inverted, it erases the link as it was.
    void DrawOldLine();
    // Queues on the scroll box, with erasing, every pixel the link may draw where it is now,
    // so that the next update paints it as the map stands.
    void QueueRepaint();

    // Changes whenever a link is made or freed, and whenever one changes shape: what the
    // hit-test index is built from.
    static std::uint64_t SetGeneration() { return FSetGeneration; }
    static std::uint64_t ShapeGeneration() { return FShapeGeneration; }

private:
    void Reshaped() { ++FShapeGeneration; }
    void EraseNodeHandles();
    // From, the nodes, To.
    std::vector<platform::TPoint> PolylineThrough(const platform::TPoint& From,
                                                  const platform::TPoint& To) const;

    inline static std::uint64_t FSetGeneration = 0;
    inline static std::uint64_t FShapeGeneration = 0;

    TMapHost& FHost;
    platform::TPoint FOldStart;
    platform::TPoint FOldEnd;
    platform::TPoint FStart;
    platform::TPoint FEnd;
    std::vector<platform::TPoint> FNodes;
    bool FNodeDrag = false;
    QString FMasterName;
    QString FDependentName;
    QString FConstraintName;
    TTablePaint* FMasterBox = nullptr;
    TTablePaint* FDependentBox = nullptr;
};
