#include "platform/toolkitsettings.h"

// The registry, which no path redirects: the Windows build's Qt has no QSettings;
// against Qt's kits, QFileDialog still writes HKCU\Software\QtProject.
void disableToolkitSettings()
{
}
