#ifndef FILEIO_H
#define FILEIO_H

#include "format/csvformat.h"
#include "base/progress.h"
#include "platform/diskthread.h"
#include "platform/filereplace.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <functional>
#include <memory>
#include <mutex>

// Whole-file reads and atomic whole-file writes, every call on the file made
// on a DiskThread. Failures come back as reasons, which the window puts
// into words.
namespace fileio {

// Why a read failed.
struct ReadFailure {
    enum class Reason {
        None,
        NotFound,
        NotAFile,     // a folder or a device
        CannotOpen,   // see systemMessage
        ReadError,    // see systemMessage
        Changed,      // another program changed the file while it was read
        LineTooLong,  // a line past csvformat::kMaxLineBytes
        OutOfMemory,
        SizeRefused,  // by the caller, before anything was read
    };
    Reason reason = Reason::None;
    QString systemMessage; // what the system said, for CannotOpen and ReadError

    bool failed() const { return reason != Reason::None; }
};

struct ReadResult {
    csvformat::FileBytes pieces;
    ReadFailure failure;
};

// How a file is read: seams for the tests.
struct ReadOptions {
    // Opens the file for reading, or says in the system's words why it could not.
    using Opener = std::function<std::unique_ptr<QIODevice>(const QString &path, QString *systemMessage)>;
    Opener open;                                  // a QFile when not set
    qsizetype pieceBytes = csvformat::kPieceBytes; // see csvformat::PieceCutter
    qsizetype blockBytes = kBytesPerReport;        // read at a time
};

// Reads the whole file into pieces cut after line ends. The look-up, the
// open and every read run on a DiskThread while the calling thread waits,
// calling progress with the bytes read of the file's size. Refused: a path
// that is not a regular file, a line longer than csvformat::kMaxLineBytes,
// and a file whose size changes while it is read or that cannot be read to
// its end, so that what is read is the whole file. Once the size is known,
// sizeRefused is asked on the calling thread, and true from it refuses the
// file before anything is read.
ReadResult readFile(const QString &path, const std::function<bool(qint64 size)> &sizeRefused,
                    const Progress &progress = {}, const ReadOptions &options = {});

// How a new file is made: a seam for the tests.
struct NewFileOptions {
    using Opener = std::function<std::unique_ptr<filereplace::FileBeside>(const QString &path,
                                                                          filereplace::Failure *failure)>;
    Opener open; // filereplace::openBeside when not set
};

// A file written in pieces beside the path, flushed to the disk and then put
// in place, so that a failed write leaves whatever was at the path
// untouched. A NewFile that is not committed leaves nothing behind when it
// ends. The exceptions are Windows taking the old file away and then
// refusing the new one its name, and another program holding the new file
// after a failure until it can no longer be removed: the new file then
// stays beside the path, and failure() says where.
//
// Every call on the file is made on a DiskThread, so that a slow disk, a
// share or another program holding a file never holds up the window: the
// calling thread only waits, calling the Progress given, for the opening,
// while more than two pieces are still to be written, for the flush, for
// putting in place and for the removal. Should that Progress throw (the user
// stopped waiting for a disk that no longer answers), the exception goes to
// the caller and no call that is still queued is made: the call that does
// not return keeps the file, and removes it should it ever return, unless it
// is the rename itself, which may then still put the file in place.
//
// Where the filesystem has unnamed files (O_TMPFILE on Linux), the new file has no name until it is put in place, so a process
// killed mid-write leaves nothing behind. Elsewhere it is "NAME.XXXXXX" (six random
// letters or digits) and outlives a killed process. Those are not cleaned up
// by a later save: a user's own "table.csv.backup" or "table.csv.old123" has
// the same shape, and nothing tells the editor's leftovers from them. What
// surrounds the old file stays: its mode and link on Linux, its permissions,
// attributes and streams on Windows (filereplace.h).
class NewFile
{
public:
    // Opens the new file; failure() tells when that failed. waiting is called
    // whenever the caller waits for the file: with Reason::None and no
    // figures, or with what putting it in place waits for and how long it
    // has (filereplace::Waiting).
    NewFile(const QString &path, const filereplace::Waiting &waiting, const NewFileOptions &options = {});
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
    bool failed() const { return state->failed(); }
    // The first failure; Reason::None while nothing has failed.
    filereplace::Failure failure() const;

private:
    // What the calls on the file's thread use: theirs to keep should the
    // caller give up waiting for one of them.
    struct State {
        std::unique_ptr<filereplace::FileBeside> file;
        mutable std::mutex mutex;
        filereplace::Failure failure; // the first
        filereplace::Reason heldBy = filereplace::Reason::None; // what putting in place waits for

        bool failed() const;
        // On the file's thread: makes the call unless something failed before.
        void attempt(filereplace::Step step, const std::function<bool(filereplace::Failure *)> &call);
    };

    const std::shared_ptr<State> state;
    DiskThread thread;
};

} // namespace fileio

#endif
