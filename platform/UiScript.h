#pragma once

#include <QString>
#include <QStringList>
#include <deque>
#include <stdexcept>
#include <vector>

namespace platform {

// Message box kinds, buttons and results as the program's windows name them.
enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

using TMsgDlgButtons = unsigned;
enum TMsgDlgBtn : TMsgDlgButtons {
    mbYes = 1u << 0,
    mbNo = 1u << 1,
    mbOK = 1u << 2,
    mbCancel = 1u << 3,
    mbAbort = 1u << 4,
    mbRetry = 1u << 5,
    mbIgnore = 1u << 6,
    mbAll = 1u << 7,
    mbHelp = 1u << 8,
};
constexpr TMsgDlgButtons mbYesNo = mbYes | mbNo;
constexpr TMsgDlgButtons mbYesNoCancel = mbYes | mbNo | mbCancel;
constexpr TMsgDlgButtons mbOKCancel = mbOK | mbCancel;

using TModalResult = int;
enum : TModalResult {
    mrNone = 0,
    mrOk = 1,
    mrOK = mrOk,
    mrCancel = 2,
    mrAbort = 3,
    mrRetry = 4,
    mrIgnore = 5,
    mrYes = 6,
    mrNo = 7,
    mrAll = 8,
};

// The common dialogs a script can stand in for.
enum class TDialogKind { Open, Save, Print, PrinterSetup, PrintPreview };

// What a message box showed, as a test reads it back.
struct TShownMessage {
    QString Caption;
    QString Text;
    TMsgDlgType Type = mtCustom;
    TMsgDlgButtons Buttons = mbOK;
    int HelpContext = 0;
    TModalResult Answer = mrNone;
    QString Details; // the box's detailed text, shown on request
};

// What a common dialog showed and how it was answered.
struct TShownDialog {
    TDialogKind Kind = TDialogKind::Open;
    QString Title;
    QString Filter;
    int FilterIndex = 1;
    QString FileName; // print dialogs: the printer current when shown
    QString InitialDir;
    QString DefaultExt;
    unsigned Options = 0;
    bool Accepted = false;
    QStringList Files; // the names the dialog returned
};

// A help request that reached the help system.
struct THelpRequest {
    QString HelpFile;
    int Command = 0;
    int Data = 0;
    QString Topic; // topic given by name (HelpJump), empty otherwise
};

// Thrown when a dialog meets a queued answer meant for another kind of dialog:
// the test's script no longer matches what the program does.
class EUiScriptError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// Test seam in front of every message box, common dialog and help window.
// While one exists (the latest constructed is active), no real window is
// shown: queued answers are consumed in order and everything shown is
// recorded. Unanswered message boxes take mrOk when they have an OK button,
// else mrCancel when they have Cancel, else mrNo; unanswered dialogs are
// cancelled. Not thread-safe: the program has one thread.
class TUiScript {
public:
    TUiScript();
    ~TUiScript();
    TUiScript(const TUiScript&) = delete;
    TUiScript& operator=(const TUiScript&) = delete;

    static TUiScript* Active();

    // Answers.
    void QueueMessageAnswer(TModalResult answer);
    void QueueFiles(const QStringList& names); // open/save dialog confirmed with these names
    void QueueFile(const QString& name) { QueueFiles(QStringList{name}); }
    // A print or printer setup dialog confirmed (with the printer chosen), or a print
    // preview's Print chosen.
    void QueuePrinter(const QString& printerName = {});
    void QueueCancel(); // next common dialog cancelled

    // Read-back.
    const std::vector<TShownMessage>& Messages() const { return FMessages; }
    const std::vector<TShownDialog>& Dialogs() const { return FDialogs; }
    const std::vector<THelpRequest>& HelpRequests() const { return FHelpRequests; }
    const TShownMessage& LastMessage() const; // throws EUiScriptError when none
    const TShownDialog& LastDialog() const;   // throws EUiScriptError when none
    int UnansweredMessages() const { return FUnansweredMessages; }
    int PendingMessageAnswers() const { return static_cast<int>(FMessageAnswers.size()); }
    int PendingDialogAnswers() const { return static_cast<int>(FDialogAnswers.size()); }
    void ClearRecords();

    // Used by the dialogs themselves.
    TModalResult AnswerMessage(TShownMessage shown);
    // Fills shown.Accepted and shown.Files (file dialogs) or the printer name
    // (returned, print dialogs; empty = keep the current printer).
    QString AnswerDialog(TShownDialog& shown);
    void RecordHelp(const THelpRequest& request);

private:
    struct TDialogAnswer {
        bool Accept = false;
        bool IsPrinter = false;
        QStringList Files;
        QString Printer;
    };

    TUiScript* FPrevious = nullptr;
    std::deque<TModalResult> FMessageAnswers;
    std::deque<TDialogAnswer> FDialogAnswers;
    std::vector<TShownMessage> FMessages;
    std::vector<TShownDialog> FDialogs;
    std::vector<THelpRequest> FHelpRequests;
    int FUnansweredMessages = 0;
};

} // namespace platform
