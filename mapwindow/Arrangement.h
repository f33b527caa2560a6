#pragma once

class QAction;
class TMapForm;

namespace platform {
struct TRect;
}

// The arrangement and editing commands of the map: the stacking order of the selected
// boxes, taking them off the map, selecting every box, the nodes of the link under the
// right click, and the view options.
class TArrangement {
public:
    explicit TArrangement(TMapForm& Form);

    // In selection order, so the last selected ends on top (or lowest); the surface stays
    // under every box. The map file keeps the order, but the map is not marked changed.
    void BringToFront();
    void SendToBack();
    // After the user confirms: the selected boxes with every link that touches them. The
    // tables themselves are not touched.
    void DeleteSelection();
    void SelectAll();

    // At the hit point on the hit segment, snapped when the grid snaps.
    void AddNode();
    // The hit node; without one nothing is removed but the link is still repainted.
    void DeleteNode();
    // Delete Node is offered only when the right click lay on a node.
    void NodeMenuPopup();

    // The options are saved with the map, so toggling one changes the document.
    void ToggleViewOption(QAction* Item);

private:
    // The hit link is about to change shape: the map is marked changed and the area of the
    // link, grown by Margin, is queued for erasing, the other links in it drawn again.
    void PrepareNodeChange(int Margin);
    // Every link, then the changed one, drawn again.
    void FinishNodeChange();

    TMapForm& FForm;
};
