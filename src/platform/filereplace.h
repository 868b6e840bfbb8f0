#ifndef FILEREPLACE_H
#define FILEREPLACE_H

#include <QString>
#include <functional>
#include <memory>

// Writing a file beside a path and putting it in place in one step, the part
// of saving that differs by platform. Failures come back as a Reason.
namespace filereplace {

// The step that failed: opening the new file, writing, flushing or closing it,
// or putting it in place.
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
    NewFileHeld,  // a program, such as an antivirus or sync client, holds the new file
    OutOfMemory,
    DataRefused, // the disk or share refused the data at the flush or the close
    System,      // see systemMessage, else systemCode
};

struct Failure {
    Step step = Step::Place;
    Reason reason = Reason::None;
    quint32 systemCode = 0;
    QString systemMessage;
    // The new file's name beside the path, when the path holds neither file
    // (Windows moved the old one away and the new one could not take its name).
    QString keptAs;
    // The old file's name beside the path, when Windows left it at the backup name.
    QString oldKeptAs;
    // The new file, when another program held it so that it could not be removed.
    QString leftBehind;

    bool failed() const { return reason != Reason::None; }
};

// Reports a wait for a program holding a file (OldFileHeld, NewFileHeld).
using Waiting = std::function<void(Reason heldBy, qint64 waitedMs, qint64 longestMs)>;

// The new file beside the path. Any call may wait on a disk, a share or
// another program.
class FileBeside
{
public:
    // Removes the file unless it was put in place.
    virtual ~FileBeside() = default;
    // Appends the bytes; false, with the reason, unless all reached the file.
    virtual bool write(const char *data, qint64 size, Failure *failure) = 0;
    // Makes the file durable and closes it, each checked: a share may report
    // only here that it refused the data.
    virtual bool flush(Failure *failure) = 0;
    // Puts the flushed file in place; on failure the path holds the old file
    // as it was, unless failure->keptAs says otherwise. Reports waits.
    virtual bool putInPlace(const Waiting &waiting, Failure *failure) = 0;
};

// Opens the new file beside the path; null, with the reason, when it cannot.
std::unique_ptr<FileBeside> openBeside(const QString &path, Failure *failure);

} // namespace filereplace

#endif
