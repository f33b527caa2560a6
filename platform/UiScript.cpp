/*
 * Answers message boxes and common dialogs from two separate queues and records what they showed.
 * The queues are filled beforehand; AnswerMessage and AnswerDialog then take from the front,
 * falling back to a default when theirs is empty. Scripts form a chain through FPrevious, with
 * ActiveScript at its head.
 */
#include "platform/UiScript.h"

namespace platform {

namespace {
TUiScript* ActiveScript = nullptr;

// The order of the tests decides: mbYesNoCancel has no OK bit but has Cancel, so it gives
// mrCancel, while mbYesNo falls through to mrNo.
TModalResult DefaultAnswer(TMsgDlgButtons buttons) {
    if (buttons & mbOK)
        return mrOk;
    if (buttons & mbCancel)
        return mrCancel;
    return mrNo;
}
} // namespace

// FPrevious is initialised before the body runs, so it takes the outer script, or null.
TUiScript::TUiScript() : FPrevious(ActiveScript) {
    ActiveScript = this;
}

TUiScript::~TUiScript() {
    // Scripts nest like scopes; the innermost goes first.
    if (ActiveScript == this)
        ActiveScript = FPrevious;
}

TUiScript* TUiScript::Active() {
    return ActiveScript;
}

void TUiScript::QueueMessageAnswer(TModalResult answer) {
    FMessageAnswers.push_back(answer);
}

void TUiScript::QueueFiles(const QStringList& names) {
    FDialogAnswers.push_back({true, false, names, {}});
}

void TUiScript::QueuePrinter(const QString& printerName) {
    FDialogAnswers.push_back({true, true, {}, printerName});
}

void TUiScript::QueueCancel() {
    // An empty answer has Accept false, and AnswerDialog checks the kind of accepted answers only,
    // so a cancel suits any dialog.
    FDialogAnswers.push_back({});
}

const TShownMessage& TUiScript::LastMessage() const {
    if (FMessages.empty())
        throw EUiScriptError("no message box was shown");
    return FMessages.back();
}

const TShownDialog& TUiScript::LastDialog() const {
    if (FDialogs.empty())
        throw EUiScriptError("no dialog was shown");
    return FDialogs.back();
}

// Queued answers stay; only the records and the unanswered count start afresh.
void TUiScript::ClearRecords() {
    FMessages.clear();
    FDialogs.clear();
    FHelpRequests.clear();
    FUnansweredMessages = 0;
}

TModalResult TUiScript::AnswerMessage(TShownMessage shown) {
    if (FMessageAnswers.empty()) {
        shown.Answer = DefaultAnswer(shown.Buttons);
        ++FUnansweredMessages;
    } else {
        shown.Answer = FMessageAnswers.front();
        FMessageAnswers.pop_front();
    }
    FMessages.push_back(shown);
    return shown.Answer;
}

QString TUiScript::AnswerDialog(TShownDialog& shown) {
    shown.Accepted = false;
    shown.Files.clear();
    QString printer;
    if (!FDialogAnswers.empty()) {
        TDialogAnswer answer = FDialogAnswers.front();
        const bool printDialog = shown.Kind == TDialogKind::Print ||
                                 shown.Kind == TDialogKind::PrinterSetup ||
                                 shown.Kind == TDialogKind::PrintPreview;
        // On a mismatch the dialog is recorded as not accepted and the answer stays queued, so
        // both can still be inspected after the throw.
        if (answer.Accept && answer.IsPrinter != printDialog) {
            FDialogs.push_back(shown);
            throw EUiScriptError(printDialog ? "a print dialog met a queued file answer"
                                             : "a file dialog met a queued printer answer");
        }
        FDialogAnswers.pop_front();
        shown.Accepted = answer.Accept;
        shown.Files = answer.Files;
        printer = answer.Printer;
    }
    FDialogs.push_back(shown);
    return printer;
}

void TUiScript::RecordHelp(const THelpRequest& request) {
    FHelpRequests.push_back(request);
}

} // namespace platform
