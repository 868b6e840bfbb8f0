#ifndef FILEIO_H
#define FILEIO_H

#include "filereplace.h"
#include "progress.h"

#include <QByteArray>
#include <QString>
#include <limits>
#include <memory>

class QFileDevice;

// Whole-file reads and atomic whole-file writes. Failures come back as a
// Chinese sentence that names the path, ready to be shown to the user; the
// sentences for saving are all made by failureNotice().
namespace fileio {

// Larger files are refused: the whole file is read into one QByteArray,
// which in Qt 5 holds fewer than 2^31 bytes. Whether a smaller one fits in
// memory is for the caller to find out.
constexpr qint64 kMaxReadSize = qint64(std::numeric_limits<int>::max()) - 64;

struct ReadResult {
    QByteArray bytes;
    QString error; // empty on success
};

// Refuses, before opening it, a path that is not a regular file (a folder, a
// FIFO, a device) or that is larger than kMaxReadSize.
ReadResult readWholeFile(const QString &path, const Progress &progress = {});

// A file written in pieces beside the path, flushed to the disk and then put
// in place, so that a failed write leaves whatever was at the path
// untouched. A NewFile that is not committed leaves nothing behind when it
// ends. The one exception is Windows taking the old file away and then
// refusing the new one its name: the new file then stays beside the path,
// and error() says where.
//
// Where the filesystem has unnamed files (Linux: ext4, xfs, btrfs, tmpfs...),
// the new file has no name until it is put in place, so a process killed
// mid-write leaves nothing behind. Elsewhere it is "NAME.XXXXXX" (six random
// letters or digits) and outlives a killed process. Those are not cleaned up
// by a later save: a user's own "table.csv.backup" or "table.csv.old123" has
// the same shape, and nothing tells the editor's leftovers from them. What
// surrounds the old file stays: its mode and link on Linux, its permissions,
// attributes and streams on Windows (filereplace.h).
class NewFile
{
public:
    // Opens the new file; error() tells when that failed.
    explicit NewFile(const QString &path);
    ~NewFile();
    NewFile(const NewFile &) = delete;
    NewFile &operator=(const NewFile &) = delete;

    // Appends the bytes; false once anything has failed.
    bool write(const char *data, qint64 size);
    // Puts the file in place; false when that or anything before failed.
    // Waiting for another program to let go of a file reports progress.
    bool commit(const Progress &progress = {});
    // Why it failed, empty while nothing has.
    QString error() const { return error_; }

private:
    void fail(const filereplace::Failure &failure);

    QString path;
    std::unique_ptr<QFileDevice> file;
    QString error_;
};

// The notice for a save that failed so.
QString failureNotice(const QString &path, const filereplace::Failure &failure);

// The whole of the bytes as a NewFile. Returns the error, empty on success.
QString writeWholeFile(const QString &path, const QByteArray &bytes, const Progress &progress = {});

} // namespace fileio

#endif
