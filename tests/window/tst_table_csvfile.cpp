/*
 * Runs the table window's CSV import and save through its menu commands and the dialogs they open,
 * then checks the grid, table.data, the bytes on disk, the notices and what was printed. Each test
 * starts with an empty temporary folder and its own Table; several first load an earlier table, to
 * show what survives a refusal, a cancel or a failure. The grid and table.data are checked
 * separately because they can differ: edits and saves leave table.data as loaded, and an import
 * that is refused or cancelled empties it while the cells stay.
 */
#include "window/table.h"

#include "support/stdoutcapture.h"
#include "support/formattext.h"
#include "support/tablesupport.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

class tst_TableCsvFile : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void import_data();
    void import();
    void importFixture_data();
    void importFixture();
    void importDialog();
    void importCancelled();
    void save_data();
    void save();
    void saveCancelled();
    void saveReplacesExistingFile();
    void saveOverLoadedFile();
    void saveFailureIsReported();

private:
    QString tempPath(const QString &name) const { return dir->filePath(name); }

    std::unique_ptr<QTemporaryDir> dir; // a new one for each test
};

static const QString kTooFewLines = QStringLiteral("你选择的文件内容行数≤1行");
static const QString kTooManyFields = QStringLiteral("第一行默认识别为表头，但内容的字段数超出表头。");

void tst_TableCsvFile::init()
{
    // Assigning the new folder destroys the one before it, and with it the files of the previous
    // test.
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
}

void tst_TableCsvFile::cleanup()
{
    // The test's own Table is a local and already destroyed when this runs, so it cannot be among
    // the windows found.
    QVERIFY(strayWindows().isEmpty());
}

void tst_TableCsvFile::import_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("grid"); // empty: the earlier table stays
    QTest::addColumn<QString>("message");  // the notice shown, if any

    const QStringList unchanged;
    QTest::newRow("empty file") << QByteArray() << unchanged << kTooFewLines;
    QTest::newRow("one line") << QByteArray("a,b\n") << unchanged << kTooFewLines;
    // The three escaped bytes are U+3000, the ideographic space, in UTF-8: blanks outside ASCII
    // count as blank too, and nothing is left to make a line.
    QTest::newRow("whitespace and breaks") << QByteArray(" \r\n\t\n\xe3\x80\x80\n") << unchanged << kTooFewLines;
    // One line with more fields than the header, here 3 against 2, refuses the whole file.
    QTest::newRow("too many fields") << QByteArray("a,b\n1,2,3") << unchanged << kTooManyFields;

    QTest::newRow("short line is an empty cell") << QByteArray("a,b\n1") << QStringList{"a|b", "1|<>"} << QString();
    QTest::newRow("CR LF") << QByteArray("a,b\r\n1,2\r\n") << QStringList{"a|b", "1|2"} << QString();
    QTest::newRow("CR only") << QByteArray("a,b\r1,2\r") << QStringList{"a|b", "1|2"} << QString();
    QTest::newRow("outer blank lines vanish")
        << QByteArray("\n\na,b\n1,2\n\n\n") << QStringList{"a|b", "1|2"} << QString();
    // In these grids nothing between the bars is a cell with empty text, and <> a cell the line
    // had no field for. The blank line gives one empty field, so its second cell is <>.
    QTest::newRow("blank line inside") << QByteArray("a,b\n\nc,d") << QStringList{"a|b", "|<>", "c|d"} << QString();
    // The comma inside the quotes still splits, making three fields, so the header needs three
    // names for the file to be accepted.
    QTest::newRow("quotes are ordinary") << QByteArray("h1,h2,h3\nx,\"y,z\"") << QStringList{"h1|h2|h3", "x|\"y|z\""}
                                         << QString();
    // Trimming is done on the text as a whole, not on each field: the blanks before a and after 2
    // go, while those after a and before 2 are inside the text and stay.
    QTest::newRow("outer blanks lost, inner kept")
        << QByteArray("  a ,b\n1, 2  ") << QStringList{"a |b", "1| 2"} << QString();
    QTest::newRow("narrower file leaves nothing behind") << QByteArray("a\nb") << QStringList{"a", "b"} << QString();
}

void tst_TableCsvFile::import()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, grid);
    QFETCH(QString, message);

    Table table;
    table.show();
    loadEarlierTable(table, dir->path());
    const QString path = tempPath(QStringLiteral("input.csv"));
    writeBytes(path, bytes);

    // Started only once the earlier table is in, so that the lines compared below come from this
    // import alone.
    StdoutCapture capture;
    QString title, shown;
    QList<ModalScript::Step> after{steps::acceptFileDialog(path)};
    // Only a refused file brings up a notice, so only then does the script get a second step to
    // answer it.
    if (!message.isEmpty())
        after << steps::acceptMessageBox(&title, &shown);
    QVERIFY(runMenuCommand(table, QStringLiteral("导入csv文件"), after));

    // The choice is printed whether the file is then accepted or refused, so both kinds of row
    // expect the same lines.
    QCOMPARE(capture.lines(), (QStringList{"", "你选择的文件为:", path, "文件筛选器类型:  CSV Files (*.csv)"}));
    if (message.isEmpty()) {
        QCOMPARE(gridContents(table.tableWidget), grid);
        // The header line counts as a row in both: "a,b\n1" gives 2.
        QCOMPARE(table.data.size(), grid.size());
    } else {
        QCOMPARE(title, QStringLiteral("提示"));
        QCOMPARE(shown, message);
        QCOMPARE(gridContents(table.tableWidget), kEarlierGrid);
        // A refused file leaves the earlier cells on show but table.data empty, so the two no
        // longer match after a refusal.
        QVERIFY(table.data.isEmpty());
    }
}

void tst_TableCsvFile::importFixture_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QStringList>("grid");
    QTest::addColumn<QByteArray>("saved");

    // The last line has two fields under three headers; its missing cell is written as a single
    // blank, hence the blank that ends the saved text.
    QTest::newRow("GBK, saved as UTF-8") << "gbk.csv" << QStringList{"姓名|城市|金额", "张三|北京|100", "李四|上海|<>"}
                                         << QStringLiteral("姓名,城市,金额\n张三,北京,100\n李四,上海, ").toUtf8();
    // The mark is not stripped on reading: it becomes the first character of the first header
    // cell, and so goes back out as the same three bytes.
    QTest::newRow("UTF-8 with byte-order mark kept")
        << "utf8-bom.csv" << QStringList{QStringLiteral("\uFEFF姓名|城市"), "王五|广州"}
        << QByteArray("\xef\xbb\xbf") + QStringLiteral("姓名,城市\n王五,广州").toUtf8();
}

void tst_TableCsvFile::importFixture()
{
    QFETCH(QString, fixture);
    QFETCH(QStringList, grid);
    QFETCH(QByteArray, saved);

    Table table;
    table.show();
    // Copied to the temporary folder first: on Windows the fixture's folder
    // is a Unix path on wine's drive for the whole filesystem, which the file
    // dialog would list from the root.
    const QString copy = tempPath(fixture);
    QVERIFY(QFile::copy(QStringLiteral(FIXTURES_DIR "/") + fixture, copy));
    QVERIFY(importFile(table, copy));
    QCOMPARE(gridContents(table.tableWidget), grid);

    const QString path = tempPath(QStringLiteral("saved.csv"));
    QVERIFY(saveFile(table, path));
    QCOMPARE(readBytes(path), savedBytes(saved));
}

void tst_TableCsvFile::importDialog()
{
    const QString path = tempPath(QStringLiteral("list.txt"));
    writeBytes(path, "a\nb");
    const QString previous = QDir::currentPath();
    // The dialog is expected to open in the working folder, so that is pointed at a known place.
    QDir::setCurrent(dir->path());

    Table table;
    table.show();
    QStringList seen;
    StdoutCapture capture;
    // The user picks the second filter before typing the name.
    auto pickTextFilter = [path, &seen](QWidget *widget) {
        auto *dialog = qobject_cast<QFileDialog *>(widget);
        if (!dialog)
            return false;
        // Noted before the filter is changed, so the last entry is the filter the dialog opened
        // with.
        seen << dialog->windowTitle() << dialog->directory().absolutePath()
             << dialog->nameFilters().join(QStringLiteral(";;")) << dialog->selectedNameFilter();
        dialog->selectNameFilter(QStringLiteral("Text Files (*.txt)"));
        return steps::acceptFileDialog(path)(widget);
    };
    const bool ran = runMenuCommand(table, QStringLiteral("导入csv文件"), {pickTextFilter});
    // Restored ahead of the QVERIFY, which returns from the test on failure and would leave the
    // process in a folder about to be deleted.
    QDir::setCurrent(previous);
    QVERIFY(ran);

    QCOMPARE(seen,
             (QStringList{"选取文件", QFileInfo(dir->path()).canonicalFilePath(),
                          "CSV Files (*.csv);;Text Files (*.txt);;All Files (*)", "CSV Files (*.csv)"}));
    QCOMPARE(capture.lines(), (QStringList{"", "你选择的文件为:", path, "文件筛选器类型:  Text Files (*.txt)"}));
    QCOMPARE(gridContents(table.tableWidget), (QStringList{"a", "b"}));
}

void tst_TableCsvFile::importCancelled()
{
    Table table;
    table.show();
    loadEarlierTable(table, dir->path());

    StdoutCapture capture;
    QVERIFY(runMenuCommand(table, QStringLiteral("导入csv文件"), {steps::cancelFileDialog()}));
    QCOMPARE(capture.lines(), (QStringList{"", "取消选择"}));
    // Cancelling an import empties table.data too, though the grid keeps its cells; a cancelled
    // save leaves it filled.
    QVERIFY(table.data.isEmpty());
    QCOMPARE(gridContents(table.tableWidget), kEarlierGrid);
}

void tst_TableCsvFile::save_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QByteArray>("saved");

    QTest::newRow("empty cell as one blank") << QByteArray("a,b\n1") << "" << QByteArray("a,b\n1, ");
    // The two cells of a blank line are saved differently: the first has empty text and writes
    // nothing, the second is missing and writes a blank, which gives ", ".
    QTest::newRow("blank line: empty text, then a blank")
        << QByteArray("a,b\n\nc,d") << "" << QByteArray("a,b\n, \nc,d");
    QTest::newRow("CR LF read, LF written") << QByteArray("a,b\r\n1,2\r\n") << "" << QByteArray("a,b\n1,2");
    // Text is written as it stands, with no quotes around it, so this one cell reads as two fields
    // in the saved line.
    QTest::newRow("edited text with a comma") << QByteArray("a,b\n1,2") << "set 1 1 x,y" << QByteArray("a,b\n1,x,y");
    QTest::newRow("edited empty cell") << QByteArray("a,b\n1") << "set 1 1 z" << QByteArray("a,b\n1,z");
    QTest::newRow("every row deleted") << QByteArray("a,b\n1,2") << "delete rows" << QByteArray();
    // The three rows remain without cells, and line feeds go between rows, not after the last:
    // three empty lines make two breaks. With every row deleted, nothing is written.
    QTest::newRow("every column deleted") << QByteArray("a,b\n1,2\n3,4") << "delete columns" << QByteArray("\n\n");
}

void tst_TableCsvFile::save()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, edit);
    QFETCH(QByteArray, saved);

    const QString input = tempPath(QStringLiteral("input.csv"));
    writeBytes(input, bytes);
    Table table;
    table.show();
    QVERIFY(importFile(table, input));
    const csvformat::Rows loaded = table.data;

    QTableWidget *grid = table.tableWidget;
    if (edit.startsWith(QLatin1String("set "))) {
        // "set 1 1 x,y" splits into the word, row, column and text, so the text of an edit cannot
        // contain a blank.
        const QStringList parts = edit.split(QLatin1Char(' '));
        grid->setItem(parts[1].toInt(), parts[2].toInt(), new QTableWidgetItem(parts[3]));
    } else if (edit.startsWith(QLatin1String("delete "))) {
        grid->selectAll();
        // The header is an ordinary grid row here, so selecting everything deletes it as well.
        QVERIFY(runMenuCommand(
            table, edit == QLatin1String("delete rows") ? QStringLiteral("删除所选行") : QStringLiteral("删除所选列")));
    }
    // Taken after the edit, so the comparison below shows that saving itself changes no cell.
    const QStringList before = gridContents(grid);

    const QString output = tempPath(QStringLiteral("output.csv"));
    StdoutCapture capture;
    QVERIFY(saveFile(table, output));
    QCOMPARE(readBytes(output), savedBytes(saved));
    QCOMPARE(capture.lines(), QStringList());
    QCOMPARE(gridContents(grid), before);
    // The file is written from the edited grid, while table.data must still hold the text as it
    // was loaded.
    QVERIFY(formattext::sameText(table.data, loaded));
}

void tst_TableCsvFile::saveCancelled()
{
    Table table;
    table.show();
    loadEarlierTable(table, dir->path());

    StdoutCapture capture;
    QVERIFY(runMenuCommand(table, QStringLiteral("保存csv文件"), {steps::cancelFileDialog()}));
    QCOMPARE(capture.lines(), (QStringList{"", "取消选择"}));
    QVERIFY(!table.data.isEmpty());
    // Only the file that loadEarlierTable wrote is there, so the cancelled save created none.
    QCOMPARE(QDir(dir->path()).entryList(QDir::Files), QStringList{"earlier.csv"});
}

void tst_TableCsvFile::saveReplacesExistingFile()
{
    Table table;
    table.show();
    loadEarlierTable(table, dir->path());
    const QString path = tempPath(QStringLiteral("existing.csv"));
    // If the old file were written over without being cut to length, the z bytes left at its end
    // would make the comparison fail.
    writeBytes(path, QByteArray(10000, 'z'));

    QVERIFY(saveFile(table, path)); // answers the toolkit's question about replacing it
    QCOMPARE(readBytes(path), savedBytes(kEarlierFile));
    QCOMPARE(QDir(dir->path()).entryList(QDir::Files), (QStringList{"earlier.csv", "existing.csv"}));
}

// The loaded cells show the text read from the file, which the save then
// replaces: they show it still, and the file loaded again shows the same.
void tst_TableCsvFile::saveOverLoadedFile()
{
    const QString path = tempPath(QStringLiteral("table.csv"));
    writeBytes(path, kFixtureFile);
    Table table;
    table.show();
    QVERIFY(importFile(table, path));
    const csvformat::Rows loaded = table.data;
    // Goes through the model, as a cell editor does, so the loaded cell is changed in place
    // instead of being replaced by a new item.
    QVERIFY(table.tableWidget->model()->setData(table.tableWidget->model()->index(1, 0), QStringLiteral("x")));
    const QStringList edited{"h1|h2|h3", "x||c", "d|e|<>", "g|h|i"};
    QCOMPARE(gridContents(table.tableWidget), edited);
    const QByteArray saved = savedBytes("h1,h2,h3\nx,,c\nd,e, \ng,h,i");

    StdoutCapture capture;
    QVERIFY(saveFile(table, path)); // answers the toolkit's question about replacing it
    QCOMPARE(readBytes(path), saved);
    QCOMPARE(capture.lines(), QStringList());
    QCOMPARE(gridContents(table.tableWidget), edited);
    QVERIFY(formattext::sameText(table.data, loaded));
    // Hidden files are listed too, so a temporary file left behind by the save would show up here.
    QCOMPARE(QDir(dir->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"table.csv"});

    // The empty cell saved as a blank comes back as a blank.
    QVERIFY(importFile(table, path));
    // The blank survives because it is inside the file; at the very end it would be trimmed. It is
    // now real text and no longer a missing cell, so a second save gives the same bytes.
    const QStringList reloaded{"h1|h2|h3", "x||c", "d|e| ", "g|h|i"};
    QCOMPARE(gridContents(table.tableWidget), reloaded);
    QVERIFY(saveFile(table, path));
    QCOMPARE(readBytes(path), saved);
    QCOMPARE(gridContents(table.tableWidget), reloaded);
}

void tst_TableCsvFile::saveFailureIsReported()
{
    Table table;
    table.show();
    loadEarlierTable(table, dir->path());
    // The folder is never created, so the file cannot be opened for writing although the dialog
    // accepts the name.
    const QString path = tempPath(QStringLiteral("missing-folder/out.csv"));

    StdoutCapture capture;
    QString title, text;
    QVERIFY(runMenuCommand(table, QStringLiteral("保存csv文件"),
                           {steps::acceptFileDialog(path), steps::acceptMessageBox(&title, &text)}));
    QCOMPARE(title, QStringLiteral("提示"));
    QVERIFY2(text.contains(path), qPrintable(text));
    const QStringList lines = capture.lines();
    QCOMPARE(lines.size(), 1);
    // The failure is printed word for word as the message box shows it, and nothing else is
    // printed.
    QCOMPARE(lines.first(), text);
    QVERIFY(!QFileInfo::exists(path));
    // Unlike a refused import, a failed save leaves table.data filled as well as the grid
    // unchanged.
    QVERIFY(!table.data.isEmpty());
    QCOMPARE(gridContents(table.tableWidget), kEarlierGrid);
}

QTEST_MAIN(tst_TableCsvFile)
#include "tst_table_csvfile.moc"
