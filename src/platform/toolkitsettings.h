#ifndef TOOLKITSETTINGS_H
#define TOOLKITSETTINGS_H

// The editor keeps no state, and Qt's none either: QFileDialog keeps its
// history and last folder through QSettings (organisation "QtProject") as it
// is destroyed. After this call nothing of that reaches the disk; the Qt of
// the Windows build has no QSettings at all (toolkitsettings_windows.cpp).
// Called once the QApplication exists.
void disableToolkitSettings();

#endif
