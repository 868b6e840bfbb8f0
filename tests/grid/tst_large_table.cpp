// A table whose text is past what one Qt 5 string holds (2^30 units), loaded
// through the real import: Ctrl+C of every cell is refused with a notice and
// the clipboard keeps what it had; saving writes it whole, byte for byte.
// Some 1.2 GB on disk and a few GB of memory; one of the slowest tests
// (bench/README.md, "Figures behind the tests").
#include "window/table.h"

#include "grid/gridmemory.h"
#include "support/stdoutcapture.h"
#include "support/tablesupport.h"

#include <QApplication>
#include <QClipboard>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

class tst_LargeTable : public QObject
{
    Q_OBJECT

private slots:
    void copyRefusedSaveWhole();
};

namespace {

constexpr int kLines = 2300000; // after the header
constexpr int kFieldLength = 100;

QByteArray fileDigest(const QString &path)
{
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    return file.open(QIODevice::ReadOnly) && hash.addData(&file) ? hash.result() : QByteArray();
}

} // namespace

void tst_LargeTable::copyRefusedSaveWhole()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString source = dir.filePath(QStringLiteral("large.csv"));
    const QString saved = dir.filePath(QStringLiteral("saved.csv"));
    {
        // Five fields of 100 characters a line, each line its own, the last
        // without a line break, so that a save gives the same bytes.
        QFile file(source);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.write("h1,h2,h3,h4,h5") > 0);
        QByteArray line;
        for (int i = 1; i <= kLines; ++i) {
            const QByteArray number = QByteArray::number(i).rightJustified(10, '0');
            line = '\n' + number + QByteArray(kFieldLength - 10, 'a');
            for (int field = 1; field < 5; ++field)
                line += ',' + QByteArray(kFieldLength - 10, char('a' + field)) + number;
            QVERIFY(file.write(line) == line.size());
        }
    }
    const qint64 characters = QFileInfo(source).size();
    // One QString holds 2^30 units less its header's 64 bytes.
    constexpr qint64 kMaxCopiedUnits = 1073741760;
    QVERIFY(characters > kMaxCopiedUnits);

    Table table;
    table.show();
    QVERIFY(importFile(table, source));
    QCOMPARE(table.tableWidget->rowCount(), kLines + 1);
    QCOMPARE(table.tableWidget->columnCount(), 5);

    table.tableWidget->selectAll();
    QApplication::clipboard()->setText(QStringLiteral("kept"));
    QString title, text;
    {
        StdoutCapture capture;
        ModalScript script(60000);
        script.then(steps::acceptMessageBox(&title, &text));
        QKeyEvent press(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier);
        QApplication::sendEvent(&table, &press);
        QVERIFY(script.finished());
        QCOMPARE(capture.lines(), QStringList{text});
    }
    QCOMPARE(title, QStringLiteral("提示"));
    // Each cell's text, a TAB after it and an LF after each row.
    const qint64 copied = characters - 5 * (kLines + 1) + 1 + 5 * (kLines + 1) + (kLines + 1);
    QCOMPARE(text,
             QStringLiteral("所选区域的文本有 %1 个字符，超过一次复制能容纳的 %2 个字符，未复制。")
                 .arg(copied)
                 .arg(kMaxCopiedUnits));
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("kept"));

    QVERIFY(saveFile(table, saved));
    QCOMPARE(QFileInfo(saved).size(), characters);
    QCOMPARE(fileDigest(saved), fileDigest(source));
}

QTEST_MAIN(tst_LargeTable)
#include "tst_large_table.moc"
