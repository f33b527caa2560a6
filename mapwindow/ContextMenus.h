#pragma once

#include "platform/CanvasTypes.h"

class TLinkSelection;
class TMapForm;

// A right click on the map: on a link, the link is selected and NodePopupMenu opens for it;
// elsewhere TablePopupMenu opens with the commands enabled for the selection.
class TContextMenus {
public:
    TContextMenus(TMapForm& Form, TLinkSelection& Links);

    void RightPress(const platform::TPoint& P);

private:
    TMapForm& FForm;
    TLinkSelection& FLinks;
};
