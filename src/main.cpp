#include "window/table.h"

#include "commandline.h"
#include "platform/consoleout.h"
#include "platform/programarguments.h"
#include "platform/scalefactor.h"
#include "platform/standardstream.h"
#include "platform/toolkitsettings.h"

#include <QApplication>
#include <QFileInfo>
#include <QStringList>

int main(int argc, char *argv[])
{
    prepareStandardStreams();

    // Before the QApplication: a bad option ends the program before the desktop is touched.
    QStringList arguments = programArguments(argc, argv);
    const QString programName = arguments.isEmpty() ? QString() : QFileInfo(arguments.takeFirst()).fileName();
    const CommandLine commandLine = CommandLine::parse(programName, arguments);
    switch (commandLine.outcome) {
    case CommandLine::Outcome::ShowHelp:
        showStandardStream(StandardStream::Output, commandLine.output, programName);
        return commandLine.exitStatus;
    case CommandLine::Outcome::Fail:
        showStandardStream(StandardStream::Error, commandLine.output, programName);
        return commandLine.exitStatus;
    case CommandLine::Outcome::Run:
        break;
    }
    consoleout::writeLine(commandLine.runtype);

    // These must be set before the QApplication exists.
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(scaleFactorRounding());
    QApplication app(argc, argv);
    disableToolkitSettings();
    Table window;
    window.show();
    const int status = app.exec();
    // The last lines, unless the reader has stopped reading.
    consoleout::waitUntilWritten();
    return status;
}
