// Saving over a file that another program holds open. Spreadsheet programs
// open a file without letting others delete or rename it, and Windows then
// refuses to put a new file in its place: the user is told, and the file
// stays as it was.
#include "window/table.h"

#include "support/stdoutcapture.h"
#include "support/tablesupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <windows.h>

class tst_HeldFile : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void savingOverHeldFileKeepsIt_data();
    void savingOverHeldFileKeepsIt();
};

void tst_HeldFile::cleanup()
{
    QVERIFY(strayWindows().isEmpty());
}

void tst_HeldFile::savingOverHeldFileKeepsIt_data()
{
    QTest::addColumn<DWORD>("sharing");
    QTest::newRow("held for reading and writing by others") << DWORD(FILE_SHARE_READ | FILE_SHARE_WRITE);
    QTest::newRow("held exclusively") << DWORD(0);
}

void tst_HeldFile::savingOverHeldFileKeepsIt()
{
    QFETCH(DWORD, sharing);
    const QByteArray oldFile("old,file\r\n1,2");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString source = dir.filePath(QStringLiteral("source.csv"));
    const QString target = dir.filePath(QStringLiteral("held.csv"));
    writeBytes(source, "名字,城市\n安娜,上海\n");
    writeBytes(target, oldFile);

    Table table;
    table.show();
    QVERIFY(importFile(table, source));

    const std::wstring nativeTarget = QDir::toNativeSeparators(target).toStdWString();
    const HANDLE held = CreateFileW(nativeTarget.c_str(), GENERIC_READ, sharing, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    QVERIFY(held != INVALID_HANDLE_VALUE);
    StdoutCapture capture;
    QString title, text;
    const bool ran = runMenuCommand(table, QStringLiteral("保存csv文件"),
                                    {steps::acceptFileDialog(target), steps::acceptMessageBox(nullptr, nullptr),
                                     steps::acceptMessageBox(&title, &text)});
    CloseHandle(held);
    QVERIFY(ran);

    QCOMPARE(title, QStringLiteral("提示"));
    QVERIFY2(text.contains(target), qPrintable(text));
    // why, in the editor's words
    QVERIFY2(text.contains(QStringLiteral("其他程序")), qPrintable(text));
    QCOMPARE(capture.lines(), QStringList{text});
    QCOMPARE(readBytes(target), oldFile);
    // nothing left beside it
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
    QVERIFY(!table.data.isEmpty());
}

QTEST_MAIN(tst_HeldFile)
#include "tst_heldfile.moc"
