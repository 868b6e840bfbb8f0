#ifndef FILEIO_H
#define FILEIO_H

#include "format/progress.h"
#include "format/qtlimits.h"
#include "platform/diskthread.h"
#include "platform/filereplace.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <mutex>

// Whole-file reads and atomic whole-file writes. Failures come back as a
// Chinese sentence that names the path, ready to be shown to the user; the
// sentences for saving are all made by failureNotice().
namespace fileio {

// Larger files are refused: the whole file is read into one QByteArray.
// Whether a smaller one fits in memory is for the caller to find out.
constexpr qint64 kMaxReadSize = qtlimits::kMaxArrayBytes;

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
// ends. The exceptions are Windows taking the old file away and then
// refusing the new one its name, and another program holding the new file
// after a failure until it can no longer be removed: the new file then
// stays beside the path, and error() says where.
//
// Every call on the file is made on a DiskThread, so that a slow disk, a
// share or another program holding a file never holds up the window: the
// calling thread only waits, calling the Progress given, for the opening,
// while more than two pieces are still to be written, for putting in place
// and for the removal.
//
// Where the filesystem has unnamed files (O_TMPFILE on Linux, which QSaveFile
// uses), the new file has no name until it is put in place, so a process
// killed mid-write leaves nothing behind. Elsewhere it is "NAME.XXXXXX" (six random
// letters or digits) and outlives a killed process. Those are not cleaned up
// by a later save: a user's own "table.csv.backup" or "table.csv.old123" has
// the same shape, and nothing tells the editor's leftovers from them. What
// surrounds the old file stays: its mode and link on Linux, its permissions,
// attributes and streams on Windows (filereplace.h).
class NewFile
{
public:
    using Opener = std::function<std::unique_ptr<filereplace::FileBeside>(const QString &path,
                                                                          filereplace::Failure *failure)>;

    // Opens the new file; error() tells when that failed. waiting is called
    // whenever the caller waits for the file.
    NewFile(const QString &path, const Progress &waiting);
    // The same with another opener than filereplace::openBeside.
    NewFile(const QString &path, const Progress &waiting, const Opener &open);
    ~NewFile();
    NewFile(const NewFile &) = delete;
    NewFile &operator=(const NewFile &) = delete;

    // Appends the bytes; false once anything has failed.
    bool write(const QByteArray &bytes);
    // Waits until every piece handed over is in the file; false once
    // anything has failed.
    bool allWritten();
    // Puts the file in place; false when that or anything before failed.
    bool commit();
    // Why it failed, empty while nothing has.
    QString error() const;

private:
    // On the file's thread: makes the call unless something failed before.
    void attempt(filereplace::Step step, const std::function<bool(filereplace::Failure *)> &call);
    void fail(const filereplace::Failure &failure);

    const QString path;
    std::unique_ptr<filereplace::FileBeside> file;
    mutable std::mutex errorMutex;
    QString error_;
    // Last, so that it ends first: its calls use what is above.
    DiskThread thread;
};

// The message, for Table's QMessageBox, for a save that failed so.
QString failureNotice(const QString &path, const filereplace::Failure &failure);

} // namespace fileio

#endif
