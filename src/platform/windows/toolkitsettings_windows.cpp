#include "platform/toolkitsettings.h"

// QSettings::NativeFormat is the registry here, which no path redirects. The
// Windows build's Qt has no QSettings (scripts/windows/build-qt); against a Qt
// that has it (Qt's kits), QFileDialog still writes HKCU\Software\QtProject.
void disableToolkitSettings()
{
}
