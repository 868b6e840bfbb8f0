// Saves a large file the way the editor does, for tests that need a save in
// progress they can interrupt: writefile PATH MEBIBYTES. Once the first block
// is in the new file it prints "writing" and goes on only when its standard
// input closes, so that a kill lands mid-write however fast the disk is.
#include "support/wholefile.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QStringList>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    bool ok = false;
    const int mebibytes = arguments.size() == 3 ? arguments[2].toInt(&ok) : 0;
    if (!ok || mebibytes <= 0 || mebibytes > 1024) {
        std::fputs("usage: writefile PATH MEBIBYTES\n", stderr);
        return 2;
    }
    const QString error = writeWholeFile(arguments[1], QByteArray(mebibytes * 1024 * 1024, 'x'), [] {
        std::fputs("writing\n", stdout);
        std::fflush(stdout);
        while (std::getchar() != EOF) {}
    });
    if (!error.isEmpty()) {
        std::fputs(error.toUtf8().constData(), stderr);
        std::fputs("\n", stderr);
        return 1;
    }
    return 0;
}
