#ifndef CONSOLEOUT_H
#define CONSOLEOUT_H

#include <QStringView>

class QString;

// The editor's lines on standard output (UTF-8 to a file or a pipe), written in
// order by a thread of their own so that no reader (a console in selection
// mode, an unread pipe) holds the program up. Beyond 128 MB waiting, lines drop.
namespace consoleout {

// The text and a line break, on standard output.
void writeLine(QStringView line);

// Before exit: waits until all lines are written, or the reader has taken
// nothing for idleMs; says whether all were written.
bool waitUntilWritten(int idleMs = 1000);

// While a LineBatch lives, lines go out in pieces of some 64 KB, the rest when
// the outermost batch ends, so a line a cell costs few writes. End it before
// waiting for the user.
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
