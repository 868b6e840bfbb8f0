#include "platform/toolkitsettings.h"

// QSettings::NativeFormat is the registry here, which no path redirects. The
// Qt that the Windows build links is built without QSettings (the settings
// feature; scripts/windows/build-qt), so there is nothing to turn off. Built
// against a Qt that has it (Qt's own kits), QFileDialog still writes
// HKEY_CURRENT_USER\Software\QtProject.
void disableToolkitSettings() {}
