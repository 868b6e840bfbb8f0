#ifndef FILEREPLACE_H
#define FILEREPLACE_H

#include <QString>
#include <functional>
#include <memory>

// How a file is written beside a path and then put in place of whatever is
// there in one step, the one part of saving that differs between platforms.
// Failures come back as a reason, which fileio puts into words.
namespace filereplace {

// What went wrong: while opening the new file, writing it (its bytes did
// not all reach the disk) or putting it in place.
enum class Step { Open, Write, Place };

enum class Reason {
    None,
    NoFolder,
    CannotCreate, // the folder is there but takes no new file
    IsFolder,     // the path names a folder
    DiskFull,
    NoPermission, // no right to write or to replace the old file
    ReadOnly,     // the old file is marked read-only
    OldFileHeld,  // another program, such as Excel, has the old file open
    NewFileHeld,  // something, such as an antivirus or sync program, holds the new file
    OutOfMemory,
    DataRefused,  // the disk or share refused the written data when it was flushed or closed
    System,       // see systemMessage, else systemCode
};

struct Failure {
    Step step = Step::Place;
    Reason reason = Reason::None;
    quint32 systemCode = 0;
    QString systemMessage;
    // Set when the path holds neither file any more (Windows took the old one
    // away and the new one could not take its name): the new file, kept
    // under its own name beside the path.
    QString keptAs;
    // Set when the old file left the path for a name beside it (Windows
    // moved it to the backup name and the new file could not take its
    // place): that name.
    QString oldKeptAs;
    // Set when the new file could not be removed after the failure, as
    // another program still held it.
    QString leftBehind;

    bool failed() const { return reason != Reason::None; }
};

// Reports a wait for another program that holds one of the files
// (Reason::OldFileHeld or NewFileHeld): how long it has waited, of the
// longest it may wait.
using Waiting = std::function<void(Reason heldBy, qint64 waitedMs, qint64 longestMs)>;

// The new file beside the path. Each call may wait on the disk, a share or
// another program; fileio makes them off the window's thread.
class FileBeside
{
public:
    // Removes the file unless it was put in place.
    virtual ~FileBeside() = default;
    // Appends the bytes; false, with the reason, when they did not all
    // reach the file.
    virtual bool write(const char *data, qint64 size, Failure *failure) = 0;
    // Makes the written file durable and closes it, each checked: a share
    // may report only here that it refused the data.
    virtual bool flush(Failure *failure) = 0;
    // Puts the flushed file in place. False, with the reason, when that
    // fails; then the path holds the old file as it was, unless
    // failure->keptAs names where the new one is. Waiting for another
    // program to let go reports now and then.
    virtual bool putInPlace(const Waiting &waiting, Failure *failure) = 0;
};

// Opens the new file beside the path; null, with the reason, when it cannot.
std::unique_ptr<FileBeside> openBeside(const QString &path, Failure *failure);

} // namespace filereplace

#endif
