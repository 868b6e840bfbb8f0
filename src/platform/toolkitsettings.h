#ifndef TOOLKITSETTINGS_H
#define TOOLKITSETTINGS_H

// The editor keeps no state, and the toolkit's none either: QFileDialog keeps
// its history and last folder through QSettings (organisation "QtProject")
// as it is destroyed. After this call nothing of that reaches the disk or the
// registry. Called once the application object exists.
void disableToolkitSettings();

#endif
