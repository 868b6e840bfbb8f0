#ifndef FILEIO_H
#define FILEIO_H

#include <QByteArray>
#include <QString>

// Whole-file reads and atomic whole-file writes. Failures come back as a
// Chinese sentence that names the path, ready to be shown to the user.
namespace fileio {

// Larger files are refused. The decoded text holds up to one UTF-16 unit per
// byte, and Qt 5's QString and QList hold fewer than 2^30 units and 2^28
// entries: at 1 GiB the decoder's text alone would not fit, and well below
// 256 MB every line and every field of the file fits a list.
constexpr qint64 kMaxReadSize = 200000000;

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
//
// Where the filesystem has unnamed files (Linux: ext4, xfs, btrfs, tmpfs...),
// the new file has no name until it is put in place, so a process killed
// mid-write leaves nothing behind. Elsewhere it is "NAME.XXXXXX" (six random
// letters or digits) and outlives a killed process. Those are not cleaned up
// by a later save: a user's own "table.csv.backup" or "table.csv.old123" has
// the same shape, and nothing tells the editor's leftovers from them.
QString writeWholeFile(const QString &path, const QByteArray &bytes);

} // namespace fileio

#endif
