#pragma once

#include "platform/UiScript.h"

#include <QString>

class QWidget;

namespace platform {

// A modal message box with the platform's caption for its type ("Error",
// "Warning", "Information", "Confirm"; the application title for mtCustom).
// Details, when given, are offered under the text, shown on request. Goes
// through the active TUiScript when there is one.
TModalResult MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons,
                        int helpContext = 0, const QString& details = {});

// An OK box captioned with the application title.
void ShowMessage(const QString& text);

// Shows a recorded box: through the active TUiScript, else as a real Qt box.
TModalResult ShowMessageBox(const TShownMessage& shown);

// The caption MessageDlg gives a type.
QString MessageDlgCaption(TMsgDlgType type);

} // namespace platform
