#ifndef WHOLEFILE_H
#define WHOLEFILE_H

#include <QByteArray>
#include <QString>

// The whole of the bytes saved to the path as a fileio::NewFile, in the
// blocks a save writes. Returns the error to show, empty on success.
QString writeWholeFile(const QString &path, const QByteArray &bytes);

#endif
