// Saves a large file the way the editor does, for tests that need a save in
// progress they can interrupt: writefile PATH MEBIBYTES. Once the first block
// is in the new file it prints "writing" and goes on only when its standard
// input closes, so that a kill lands mid-write however fast the disk is.
#include "platform/fileio.h"
#include "window/notices.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QStringList>
#include <algorithm>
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
    // In the blocks a save writes, as tests/support/wholefile.cpp does.
    constexpr int kBlockBytes = 4 << 20;
    const QByteArray bytes(mebibytes * 1024 * 1024, 'x');
    fileio::NewFile file(arguments[1], {});
    for (int written = 0; written < bytes.size() && !file.failed();) {
        const int count = std::min(bytes.size() - written, kBlockBytes);
        file.write(bytes.mid(written, count));
        // NewFile::write hands the block to the disk thread; allWritten()
        // returns once it is in the file.
        if (written == 0 && file.allWritten()) {
            std::fputs("writing\n", stdout);
            std::fflush(stdout);
            while (std::getchar() != EOF) {}
        }
        written += count;
    }
    file.commit();
    const QString error = notices::saveFailure(arguments[1], file.failure());
    if (!error.isEmpty()) {
        std::fputs(error.toUtf8().constData(), stderr);
        std::fputs("\n", stderr);
        return 1;
    }
    return 0;
}
