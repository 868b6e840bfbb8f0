#ifndef STANDARDSTREAM_H
#define STANDARDSTREAM_H

class QString;

// Writing text to the process's standard output or error, the one thing of
// the console that differs between platforms. Each call's text is out of
// the process when it returns: other programs read it while the editor runs.
enum class StandardStream { Output, Error };

// What the process does with its standard streams at start, before anything
// else: the program calls it first thing.
void prepareStandardStreams();

void writeStandardStream(StandardStream stream, const QString &text);

// The same, at once, for the command line's help and errors before anything
// else runs; where the text reaches no console, file or pipe (a windowed
// program started from Explorer on Windows), it is shown in a MessageBoxW
// titled `title` instead, which waits for the user.
void showStandardStream(StandardStream stream, const QString &text, const QString &title);

#endif
