// Test programs on Windows show the toolkit's own file dialogs, which the
// steps can answer, instead of the native ones the editor shows there.
#include <QCoreApplication>

namespace {

void useToolkitDialogs()
{
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(useToolkitDialogs)
