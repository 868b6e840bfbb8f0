#ifndef FILEREPLACE_H
#define FILEREPLACE_H

#include <QString>
#include <functional>
#include <memory>

// Writing a file beside a path and putting it in place in one step: the part of
// saving that differs by platform.
namespace filereplace {

// The step that failed; Write includes flushing and closing.
enum class Step { Open, Write, Place };

enum class Reason {
    None,
    NoFolder,
    CannotCreate, // the folder is there but takes no new file
    IsFolder,     // the path names a folder
    DiskFull,
    NoPermission, // no right to write or to replace the old file
    ReadOnly,     // the old file is marked read-only
    OldFileHeld,  // another program has the old file open
    NewFileHeld,  // another program holds the new file
    OutOfMemory,
    DataRefused, // refused at the flush or the close
    System,      // see systemMessage, else systemCode
};

struct Failure {
    Step step = Step::Place;
    Reason reason = Reason::None;
    quint32 systemCode = 0;
    QString systemMessage;
    // Where the new file stays when the path holds neither file (Windows only).
    QString keptAs;
    // Where the old file stays, when Windows left it at the backup name.
    QString oldKeptAs;
    // The new file, when another program kept it from being removed.
    QString leftBehind;

    bool failed() const { return reason != Reason::None; }
};

// Reports a wait for a program holding a file (OldFileHeld, NewFileHeld).
using Waiting = std::function<void(Reason heldBy, qint64 waitedMs, qint64 longestMs)>;

// Any call may wait on a disk, a share or another program.
class FileBeside
{
public:
    // Removes the file unless it was put in place.
    virtual ~FileBeside() = default;
    // False, with the reason, unless all the bytes reached the file.
    virtual bool write(const char *data, qint64 size, Failure *failure) = 0;
    // Makes the file durable and closes it, each checked: a share may report
    // only here that it refused the data.
    virtual bool flush(Failure *failure) = 0;
    // On failure the path holds the old file as it was, unless failure->keptAs
    // says otherwise.
    virtual bool putInPlace(const Waiting &waiting, Failure *failure) = 0;
};

// Null, with the reason, when no new file can be made.
std::unique_ptr<FileBeside> openBeside(const QString &path, Failure *failure);

} // namespace filereplace

#endif
