#ifndef FILEIO_H
#define FILEIO_H

#include <QByteArray>
#include <QString>

// Whole-file reads and atomic whole-file writes. Failures come back as a
// Chinese sentence that names the path, ready to be shown to the user.
namespace fileio {

// Larger files cannot be held as one text once decoded.
constexpr qint64 kMaxReadSize = qint64(1) << 30;

struct ReadResult {
    QByteArray bytes;
    QString error; // empty on success
};

// Refuses, before opening it, a path that is not a regular file (a folder, a
// FIFO, a device) or that is larger than kMaxReadSize.
ReadResult readWholeFile(const QString &path);

// Writes the bytes to a new file beside the path and then puts it in place, so
// that a failed write leaves whatever was at the path untouched. Returns the
// error, empty on success.
QString writeWholeFile(const QString &path, const QByteArray &bytes);

} // namespace fileio

#endif
