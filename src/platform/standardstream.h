#ifndef STANDARDSTREAM_H
#define STANDARDSTREAM_H

class QString;

// Writing to standard output or error, the part of the console that differs by
// platform. A call's text has left the process when the call returns.
enum class StandardStream { Output, Error };

// main calls it before anything else.
void prepareStandardStreams();

void writeStandardStream(StandardStream stream, const QString &text);

// For the command line's help and errors: where the text reaches no console, file
// or pipe, it is shown in a MessageBoxW titled `title`, which waits for the user.
void showStandardStream(StandardStream stream, const QString &text, const QString &title);

#endif
