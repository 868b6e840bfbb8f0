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
        NotAFile,    // a folder or a device
        CannotOpen,  // see systemMessage
        ReadError,   // see systemMessage
        Changed,     // another program changed the file while it was read
        LineTooLong, // a line past csvformat::kMaxLineBytes
        OutOfMemory,
        SizeRefused, // by the caller, before anything was read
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
    Opener open;                                   // a QFile when not set
    qsizetype pieceBytes = csvformat::kPieceBytes; // see csvformat::PieceCutter
    qsizetype blockBytes = kBytesPerReport;        // read at a time
};

// Reads the whole file into pieces cut after line ends, every call on it on
// a DiskThread while the calling thread waits, calling progress. Once the
// size is known, and before anything is read, sizeRefused is asked on the
// calling thread. The pieces are the whole file or nothing (ReadFailure).
ReadResult readFile(const QString &path, const std::function<bool(qint64 size)> &sizeRefused,
                    const Progress &progress = {}, const ReadOptions &options = {});

// How a new file is made: a seam for the tests.
struct NewFileOptions {
    using Opener
        = std::function<std::unique_ptr<filereplace::FileBeside>(const QString &path, filereplace::Failure *failure)>;
    Opener open; // filereplace::openBeside when not set
};

// A file written in pieces beside the path (filereplace::FileBeside),
// flushed and then put in place, so that a failure leaves the path as it
// was; one not committed leaves nothing behind, unless failure() names
// where the new file stays. Every call on the file is made on a DiskThread
// while the calling thread waits, calling `waiting`. Should `waiting` throw
// (the user stopped waiting), the exception goes to the caller, the calls
// still queued are dropped, and the one that does not return keeps the file
// and removes it should it return, unless it is the rename itself.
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
        filereplace::Failure failure;                           // the first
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
