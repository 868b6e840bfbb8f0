// The editor's lines on a Chinese Windows console (code page 936) and in a
// file its output is redirected to.
#include "platform/consoleout.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <windows.h>

class tst_Console : public QObject
{
    Q_OBJECT

private slots:
    void consoleShowsChineseWhateverItsCodePage();
    void redirectedOutputIsUtf8();
};

namespace {

const QString kLine = QStringLiteral("你选择的文件为: 表格 ÄÖ €");

// Makes the handle the process's standard output while it lives; the test
// log keeps going where it went.
class StandardOutput
{
public:
    explicit StandardOutput(HANDLE handle) { SetStdHandle(STD_OUTPUT_HANDLE, handle); }
    ~StandardOutput()
    {
        for (int i = 0; i < 3; ++i)
            SetStdHandle(kIds[i], saved[i]);
    }

private:
    static constexpr DWORD kIds[3] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
    const HANDLE saved[3] = {GetStdHandle(kIds[0]), GetStdHandle(kIds[1]), GetStdHandle(kIds[2])};
};

} // namespace

void tst_Console::consoleShowsChineseWhateverItsCodePage()
{
    // A console of the test's own; making it replaces the standard handles,
    // which StandardOutput puts back.
    const HANDLE before = GetStdHandle(STD_OUTPUT_HANDLE);
    StandardOutput restore(before);
    FreeConsole();
    QVERIFY(AllocConsole());
    QVERIFY(SetConsoleOutputCP(936));
    const HANDLE console = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                       nullptr, OPEN_EXISTING, 0, nullptr);
    QVERIFY(console != INVALID_HANDLE_VALUE);
    const COORD origin{0, 0};
    DWORD done = 0;
    FillConsoleOutputCharacterW(console, L' ', 200, origin, &done);
    SetConsoleCursorPosition(console, origin);
    {
        StandardOutput output(console);
        consoleout::writeLine(kLine);
        QVERIFY(consoleout::waitUntilWritten());
    }
    std::wstring shown(size_t(kLine.size()), L' ');
    QVERIFY(ReadConsoleOutputCharacterW(console, &shown[0], DWORD(shown.size()), origin, &done));
    CloseHandle(console);
    FreeConsole();
    QCOMPARE(QString::fromStdWString(shown), kLine);
}

void tst_Console::redirectedOutputIsUtf8()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("out.txt"));
    const HANDLE file
        = CreateFileW(reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(path).utf16()), GENERIC_WRITE,
                      FILE_SHARE_READ, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    QVERIFY(file != INVALID_HANDLE_VALUE);
    {
        StandardOutput output(file);
        consoleout::writeLine(kLine);
        consoleout::writeLine(QString());
        QVERIFY(consoleout::waitUntilWritten());
    }
    CloseHandle(file);
    QFile written(path);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.readAll(), kLine.toUtf8() + "\r\n\r\n");
}

QTEST_GUILESS_MAIN(tst_Console)
#include "tst_console.moc"
