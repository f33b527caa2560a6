#include "app/Map_Form.h"
#include "documents/MapDocuments.h"
#include "platform/Application.h"
#include "platform/ApplicationMain.h"
#include "platform/Cursors.h"
#include "printing/About.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QTimer>

int main(int argc, char** argv) {
    platform::TMorkalineApplication App(argc, argv);
    platform::Application().SetTitle(QStringLiteral("Morkaline"));
    QCoreApplication::setApplicationName(QStringLiteral("Morkaline"));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.1"));

    QCommandLineParser Arguments;
    Arguments.setApplicationDescription(
        QStringLiteral("Draws a map of the tables of a Paradox and dBASE database."));
    Arguments.addHelpOption();
    Arguments.addVersionOption();
    Arguments.addPositionalArgument(QStringLiteral("map"), QStringLiteral("A map file to open."),
                                    QStringLiteral("[FILE.map]"));
    Arguments.process(App);
    platform::Screen().SetCursor(platform::crHourGlass);

    // The main window first; the others live as long as it does.
    TMapForm Main;
    MapForm = &Main;
    TAboutBox About(&Main);
    AboutBox = &About;

    Main.show();
    // From the event loop, so that a file that cannot be read is reported as any error is.
    if (const QStringList Maps = Arguments.positionalArguments(); !Maps.isEmpty()) {
        const QString Map = QFileInfo(Maps.first()).absoluteFilePath();
        QTimer::singleShot(0, &Main, [&Main, Map] { Main.Documents().OpenMap(Map); });
    }
    const int Result = QApplication::exec();
    AboutBox = nullptr;
    MapForm = nullptr;
    return Result;
}
