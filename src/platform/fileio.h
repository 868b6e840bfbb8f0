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
// on a DiskThread.
namespace fileio {

struct ReadFailure {
    enum class Reason {
        None,
        NotFound,
        NotAFile, // a folder or a device
        CannotOpen,
        ReadError,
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

// Seams for the tests.
struct ReadOptions {
    // Opens the file for reading, else says why in the system's words.
    using Opener = std::function<std::unique_ptr<QIODevice>(const QString &path, QString *systemMessage)>;
    Opener open; // a QFile when not set
    qsizetype pieceBytes = csvformat::kPieceBytes;
    qsizetype blockBytes = kBytesPerReport; // read at a time
};

// The whole file in pieces cut after line ends, or nothing. sizeRefused is asked
// on the calling thread once the size is known, before anything is read.
ReadResult readFile(const QString &path, const std::function<bool(qint64 size)> &sizeRefused,
                    const Progress &progress = {}, const ReadOptions &options = {});

// A seam for the tests.
struct NewFileOptions {
    using Opener
        = std::function<std::unique_ptr<filereplace::FileBeside>(const QString &path, filereplace::Failure *failure)>;
    Opener open; // filereplace::openBeside when not set
};

// Written beside the path, then put in place: a failure leaves the path as it was,
// and nothing behind unless failure() names where the new file stays. Should
// `waiting` throw, a call that never returns keeps the file, removing it should it
// return, unless it is the rename itself.
class NewFile
{
public:
    // failure() tells whether opening failed. waiting is called whenever the
    // caller waits: with Reason::None, or with what putting in place waits for.
    NewFile(const QString &path, const filereplace::Waiting &waiting, const NewFileOptions &options = {});
    ~NewFile();
    NewFile(const NewFile &) = delete;
    NewFile &operator=(const NewFile &) = delete;

    // Appends the bytes; false once anything has failed.
    bool write(const QByteArray &bytes);
    // Waits until every piece is in the file; false once anything has failed.
    bool allWritten();
    // Puts the file in place; false when that or anything before failed.
    bool commit();
    bool failed() const { return state->failed(); }
    // The first failure; Reason::None while nothing has failed.
    filereplace::Failure failure() const;

private:
    // Shared with the file's thread, which keeps it should the caller give up waiting.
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
