// Test programs on Windows show the toolkit's own file dialogs, which the
// steps can answer, instead of the native ones the editor shows there.
#include <QCoreApplication>
#include <QtGlobal>

namespace {

void useToolkitDialogs()
{
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
}

// The widget tests run on the offscreen platform, as ctest asks, also under
// wine, which passes no QT_ variable of the Unix side to a Windows program:
// on wine's own windows, each window that hides waits 2 s for a window
// manager that the virtual screen does not have. Set before the application
// picks its platform; one asked for by name is kept.
struct OffscreenUnlessAsked {
    OffscreenUnlessAsked()
    {
        if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
    }
} offscreenUnlessAsked;

} // namespace

Q_COREAPP_STARTUP_FUNCTION(useToolkitDialogs)
