#ifndef CONSOLEOUT_H
#define CONSOLEOUT_H

#include <QStringView>

class QString;

// The editor's diagnostic lines on standard output, as UTF-8
// where they go to a file or a pipe: other programs read the editor's output
// while it runs. A thread of its own writes them, in order, so that no
// reader can hold the window up: a console in selection mode, a pipe that is
// not read, a slow file. Whatever a reader takes in goes out whole; beyond
// 128 MB waiting for a reader that does not keep up, lines are dropped.
namespace consoleout {

// The text and a line break, on standard output.
void writeLine(QStringView line);

// Waits until every line given so far is written, or until the reader has
// taken nothing for idleMs milliseconds; says whether all were written. The
// program calls it before it exits.
bool waitUntilWritten(int idleMs = 1000);

// While a LineBatch lives, lines are gathered and go out in pieces of some
// 64 KB, and the rest when the outermost batch ends: a command that writes
// lines for every cell makes a few hundred writes instead of millions. A
// command that holds one must end it before it waits for the user.
class LineBatch
{
public:
    LineBatch();
    ~LineBatch();
    LineBatch(const LineBatch &) = delete;
    LineBatch &operator=(const LineBatch &) = delete;
};

} // namespace consoleout

#endif
