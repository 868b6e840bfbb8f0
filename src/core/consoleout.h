#ifndef CONSOLEOUT_H
#define CONSOLEOUT_H

#include <QStringView>

class QString;

// The editor's diagnostic lines and the command line's messages. Text goes
// out at once, as UTF-8 where it goes to a file or a pipe: other programs
// read the editor's output while it runs.
namespace consoleout {

// The text and a line break, on standard output.
void writeLine(QStringView line);

// The text as it is, on standard output.
void writeOutput(const QString &text);

// The text as it is, on standard error.
void writeError(const QString &text);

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
