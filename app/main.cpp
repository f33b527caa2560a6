#include "app/Map_Form.h"
#include "platform/Application.h"
#include "platform/ApplicationMain.h"
#include "platform/Cursors.h"
#include "printing/About.h"

int main(int argc, char** argv) {
    platform::TMorkalineApplication App(argc, argv);
    platform::Application().SetTitle(QStringLiteral("Morkaline"));
    QCoreApplication::setApplicationName(QStringLiteral("Morkaline"));
    platform::Screen().SetCursor(platform::crHourGlass);

    // The main window first; the others live as long as it does.
    TMapForm Main;
    MapForm = &Main;
    TAboutBox About(&Main);
    AboutBox = &About;

    Main.show();
    const int Result = QApplication::exec();
    AboutBox = nullptr;
    MapForm = nullptr;
    return Result;
}
