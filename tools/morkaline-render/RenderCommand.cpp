/*
 * Turns a command line into a picture file of a saved map and reports the outcome as an exit code.
 * Arguments are parsed and the output format settled before any map is opened, so usage errors
 * cost no loading. The map is then opened in a form that is never shown here, messages raised on
 * the way are printed as errors, and the form's content, perhaps with its selection replaced,
 * becomes the picture that is written. Failures while opening or drawing arrive either as recorded
 * messages or as exceptions, and both end in ExitFailure.
 */
#include "tools/morkaline-render/RenderCommand.h"

#include "app/Map_Form.h"
#include "diagram/TablePaint.h"
#include "documents/MapDocuments.h"
#include "engine/state/EngineVersion.h"
#include "platform/UiScript.h"
#include "printing/ExportFormats.h"
#include "printing/MapPicture.h"
#include "printing/PictureFile.h"

#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>
#include <exception>

namespace morkalinerender {

namespace {

constexpr const char* Usage =
    "usage: morkaline-render MAP.map -o OUT.{svg,png,pdf,wmf,emf,bmp} [--zoom 1|2|4] "
    "[--selected[=TABLE,...]]\n"
    "       morkaline-render --help\n"
    "       morkaline-render --version\n";

constexpr const char* Help =
    "Draws a saved map as the program's Export draws it, without a display: its tables are\n"
    "read again from their files, the links built from their constraints, the nodes put back.\n"
    "\n"
    "  -o OUT      the picture; its extension chooses the format: .wmf a Windows 3.1\n"
    "              placeable metafile, .emf an enhanced metafile, .bmp a 24-bit bitmap,\n"
    "              .svg, .png, .pdf\n"
    "  --zoom Z    1 full size (the default), 2 half, 4 a quarter each way\n"
    "  --selected  only the selected tables and the links between them: those named\n"
    "              (--selected=ORDERS,ITEMS: table or file names, in any case), or\n"
    "              without names those that opening the map leaves selected\n"
    "\n"
    "Exit code 0 on success, 1 when the map, one of its tables or the picture cannot be read\n"
    "or written (the reason on standard error), 2 for a usage error.\n";

struct TOptions {
    std::string Map;
    std::string Out;
    int Zoom = 1;
    bool Selected = false;
    QStringList Tables; // the tables --selected names
};

// False, with the reason written, for a command line that is not the tool's.
bool Parse(const std::vector<std::string>& Args, TOptions& Options, std::ostream& Err) {
    for (std::size_t I = 0; I < Args.size(); ++I) {
        const std::string& A = Args[I];
        if (A == "-o" || A == "--output" || A == "--zoom") {
            if (I + 1 == Args.size()) {
                Err << "morkaline-render: " << A << " needs a value\n";
                return false;
            }
            const std::string& Value = Args[++I];
            if (A == "--zoom") {
                if (Value != "1" && Value != "2" && Value != "4") {
                    Err << "morkaline-render: the zoom is 1, 2 or 4, not '" << Value << "'\n";
                    return false;
                }
                // The check above leaves a single digit, so subtracting '0' gives the number: '4'
                // becomes 4.
                Options.Zoom = Value[0] - '0';
            } else {
                Options.Out = Value;
            }
        } else if (A == "--selected") {
            Options.Selected = true;
        } else if (A.rfind("--selected=", 0) == 0) {
            Options.Selected = true;
            // The prefix is 11 characters long. "--selected=ORDERS,,ITEMS" gives two names, since
            // empty parts are dropped, and "--selected=" gives none and so acts like plain
            // --selected.
            Options.Tables = QString::fromLocal8Bit(A.substr(11)).split(u',', Qt::SkipEmptyParts);
        } else if (!A.empty() && A[0] == '-') {
            Err << "morkaline-render: unknown option '" << A << "'\n";
            return false;
        } else if (Options.Map.empty()) {
            Options.Map = A;
        } else {
            Err << "morkaline-render: one map at a time ('" << A << "')\n";
            return false;
        }
    }
    // An empty value counts as missing, so -o "" ends here too. When both are absent, only the map
    // is reported.
    if (Options.Map.empty() || Options.Out.empty()) {
        Err << "morkaline-render: " << (Options.Map.empty() ? "no map" : "no -o OUT") << '\n';
        return false;
    }
    return true;
}

// A box by its table's name or its file's name, with or without the extension, in any case.
TTablePaint* NamedBox(const QList<TTablePaint*>& Boxes, const QString& Name) {
    for (TTablePaint* Box : Boxes) {
        const QFileInfo File(Box->TableFile());
        for (const QString& Known : {Box->Title(), File.fileName(), File.completeBaseName()})
            if (Known.compare(Name, Qt::CaseInsensitive) == 0)
                return Box;
    }
    return nullptr;
}

// Messages go out in the locale's 8-bit encoding, the same one the arguments are read in.
std::string Local(const QString& Text) {
    return Text.toLocal8Bit().toStdString();
}

} // namespace

int RunRenderCommand(const std::vector<std::string>& Args, std::ostream& Out, std::ostream& Err) {
    // Help and version are looked for before parsing, so they work without a map or an output and
    // win over errors elsewhere on the line. Whichever comes first is answered.
    for (const std::string& A : Args) {
        if (A == "--help" || A == "-h") {
            Out << Usage << '\n' << Help;
            return ExitOk;
        }
        if (A == "--version") {
            Out << "morkaline-render " << MORKALINE_VERSION << " (engine "
                << engine::EngineVersionMajor() << '.' << engine::EngineVersionMinor() << ")\n";
            return ExitOk;
        }
    }
    TOptions Options;
    if (!Parse(Args, Options, Err)) {
        Err << Usage;
        return ExitUsage;
    }
    const QString MapFile = QString::fromLocal8Bit(Options.Map);
    const QString OutFile = QString::fromLocal8Bit(Options.Out);
    TExportFormat Format;
    // The format comes from the last suffix alone: map.old.png is judged by "png". A name without
    // an extension passes an empty suffix.
    if (!FormatOfExtension(QFileInfo(OutFile).suffix(), Format)) {
        Err << "morkaline-render: " << Options.Out
            << ": the picture's extension is .svg, .png, .pdf, .wmf, .emf or .bmp\n"
            << Usage;
        return ExitUsage;
    }
    if (!QFileInfo(MapFile).isFile()) {
        Err << "morkaline-render: " << Options.Map << ": no such map file\n";
        return ExitFailure;
    }
    try {
        // The window's settings go to a folder of their own: the user's stay as they are.
        QTemporaryDir Settings;
        // What the program would show in message boxes is reported here instead.
        platform::TUiScript Script;
        // Locals are destroyed in reverse order, so the form goes first, while the script and the
        // settings folder still exist. Declaring it earlier would leave it alive after them.
        TMapForm Form(Settings.filePath(QStringLiteral("Morkaline.INI")));
        Form.Documents().OpenMap(QFileInfo(MapFile).absoluteFilePath());
        for (const platform::TShownMessage& Shown : Script.Messages()) {
            QString Text = Shown.Text;
            // A carriage return would send a terminal's cursor back to the line's start, so it
            // becomes a space. Details are squeezed onto one line by simplified().
            Text.replace(u'\r', u' ');
            if (!Shown.Details.isEmpty())
                Text += QStringLiteral(" (") + Shown.Details.simplified() + u')';
            Err << "morkaline-render: " << Options.Map << ": " << Local(Text) << '\n';
        }
        // One recorded message is enough to fail, so no picture is written from a map that opened
        // with complaints. All of them have been printed by then.
        if (!Script.Messages().empty())
            return ExitFailure;
        TMapContent Content = Form.MapContent();
        // Given names replace the selection that opening the map left. A name that matches no box
        // ends the run before anything is written, even if the others matched.
        if (!Options.Tables.isEmpty()) {
            Content.Selection.clear();
            for (const QString& Name : Options.Tables) {
                TTablePaint* Named = NamedBox(Content.Boxes, Name);
                if (!Named) {
                    Err << "morkaline-render: " << Options.Map << ": no table " << Local(Name)
                        << " on the map\n";
                    return ExitFailure;
                }
                Content.Selection << Named;
            }
        }
        const TMapPicture Picture(Content, Options.Selected);
        // An empty picture is an error, not an empty file; the message depends on whether the
        // selection or the whole map was asked for.
        if (Picture.IsEmpty()) {
            Err << "morkaline-render: " << Options.Map
                << (Options.Selected ? ": no table is selected\n" : ": the map has no table\n");
            return ExitFailure;
        }
        // The zoom is a divisor: 4 gives a scale of 0.25. The 1.0 matters, because the integer
        // division 1 / 4 would give 0.
        WritePictureFile(Picture, Format, 1.0 / Options.Zoom, OutFile);
    } catch (const std::exception& Error) {
        // Exceptions from opening the map through writing the picture end here as one line and
        // exit code 1; the form and the temporary folder are already gone by then.
        Err << "morkaline-render: " << Error.what() << '\n';
        return ExitFailure;
    }
    return ExitOk;
}

} // namespace morkalinerender
