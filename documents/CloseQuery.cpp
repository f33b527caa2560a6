#include "app/Map_Form.h"
#include "platform/Dialogs.h"
#include "platform/MessageDlg.h"

// Asked before a map is given up: by New, Open, Close and the window itself.
void TMapForm::FormCloseQuery(bool& CanClose) {
    CanClose = true;
    if (FMapChanged) {
        switch (platform::MessageDlg(QStringLiteral("Map has changed, save to file ?"),
                                     platform::mtConfirmation, platform::mbYesNoCancel)) {
        case platform::mrYes:
            SaveMap1Click();
            CanClose = FSaveDone;
            break;
        case platform::mrNo:
            break;
        default:
            CanClose = false;
            break;
        }
    }
    if (MapOpenDialog->FileName != UntitledMap)
        AddToRecentFiles(MapOpenDialog->FileName);
}
