#ifndef WHOLEFILE_H
#define WHOLEFILE_H

#include <QByteArray>
#include <QString>

#include <functional>

// The whole of the bytes saved to the path as a fileio::NewFile, in blocks of
// about the size of a save's pieces; afterFirstBlock, when set, runs once the
// first block is in the file. Returns the notice to show, empty on success.
QString writeWholeFile(const QString &path, const QByteArray &bytes, const std::function<void()> &afterFirstBlock = {});

#endif
