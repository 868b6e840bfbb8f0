#ifndef CONSOLEOUT_H
#define CONSOLEOUT_H

#include <QStringView>

class QString;

// The editor's lines on standard output, written in order by a thread of their
// own so that no slow reader holds the program up. Beyond 128 MB waiting, lines drop.
namespace consoleout {

void writeLine(QStringView line);

// Before exit: waits until all lines are written, or the reader has taken
// nothing for idleMs (other times: a seam for the tests); whether all were.
bool waitUntilWritten(int idleMs = 1000);

// While one lives, lines go out in pieces of some 64 KB, the rest when the
// outermost ends. End it before waiting for the user.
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
