#include "tools/morkaline-render/RenderCommand.h"

#include <QApplication>
#include <iostream>

namespace {

// What the toolkit says about the display it runs without is not the tool's to report.
void QuietToolkit(QtMsgType Type, const QMessageLogContext&, const QString& Message) {
    if (Type == QtCriticalMsg || Type == QtFatalMsg)
        std::cerr << "morkaline-render: " << Message.toLocal8Bit().constData() << '\n';
}

} // namespace

// No window is shown: the picture is drawn off the screen whatever display there is.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(QuietToolkit);
    QApplication App(argc, argv);
    std::vector<std::string> Args(argv + 1, argv + argc);
    const int Code = morkalinerender::RunRenderCommand(Args, std::cout, std::cerr);
    std::cout.flush();
    return Code;
}
