#ifndef TOOLKITSETTINGS_H
#define TOOLKITSETTINGS_H

// Keeps Qt's own state off the disk: QFileDialog saves its history and last
// folder through QSettings as it is destroyed. Call once the QApplication exists.
void disableToolkitSettings();

#endif
