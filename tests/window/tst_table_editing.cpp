/*
 * Runs the menu's editing commands on a small fixture table and compares the grid, the printed
 * lines and the loaded data with what each command should leave. The fixture is written once;
 * prepare loads it into a Table and sets selection and current cell separately, because a command
 * falls back to the current cell when the selection holds no item. Expected grids list the rows
 * from the header down, cells joined by |, with <> for a cell without an item, which differs from
 * an item with empty text. The last two tests leave the fixture aside and check that batched
 * output keeps every line in order.
 */
#include "window/table.h"

#include "platform/consoleout.h"
#include "support/stdoutcapture.h"
#include "support/formattext.h"
#include "support/tablesupport.h"

#include <QItemSelectionModel>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

using Cells = QList<QPoint>; // x is the row, y the column

class tst_TableEditing : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void command_data();
    void command();
    void meantNumbers_data();
    void meantNumbers();
    void cloneColumnOfGridWithoutRows();
    void batchedLinesGoOutInPieces();
    void cloneColumnsWritesEveryLineInOrder();

private:
    // Loads the fixture table, then selects the cells and makes current the
    // cell given (none for -1, -1).
    void prepare(Table &table, const Cells &selected, QPoint current);

    QTemporaryDir dir;
    QString fixture;
};

void tst_TableEditing::initTestCase()
{
    fixture = dir.filePath(QStringLiteral("fixture.csv"));
    writeBytes(fixture, kFixtureFile);
}

void tst_TableEditing::cleanup()
{
    // Runs after each test function and each data row, when the test's local Table is already
    // destroyed, so a window listed here was left behind by it.
    QVERIFY(strayWindows().isEmpty());
}

void tst_TableEditing::prepare(Table &table, const Cells &selected, QPoint current)
{
    QVERIFY(importFile(table, fixture));
    QCOMPARE(gridContents(table.tableWidget), kFixtureGrid);
    QItemSelectionModel *selection = table.tableWidget->selectionModel();
    // Drops the current cell along with the selection, so nothing the import left can count.
    selection->clear();
    // A grid without a current cell makes its first cell current when it
    // takes the focus back from the menu, as it does on Windows; one that
    // does not take the focus keeps none.
    if (current.x() < 0) {
        table.tableWidget->clearFocus();
        table.tableWidget->setFocusPolicy(Qt::NoFocus);
    }
    // NoUpdate moves the current cell without selecting it, so (2, 2) can be selected while (1, 0)
    // is current. For (-1, -1) the index is invalid and no cell becomes current.
    selection->setCurrentIndex(table.tableWidget->model()->index(current.x(), current.y()),
                               QItemSelectionModel::NoUpdate);
    for (const QPoint cell : selected)
        selection->select(table.tableWidget->model()->index(cell.x(), cell.y()), QItemSelectionModel::Select);
}

void tst_TableEditing::command_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<Cells>("selected");
    QTest::addColumn<QPoint>("current");
    QTest::addColumn<QStringList>("grid");
    QTest::addColumn<QStringList>("output");

    const QPoint none(-1, -1);
    const QStringList silent;

    // Each row is cloned once, in ascending order: selecting 3, 1, 3 appends a copy of row 1, then
    // one of row 3.
    QTest::newRow("clone rows 3, 1, 3 in row order") << "克隆所选行" << Cells{{3, 0}, {1, 1}, {3, 2}} << none
                                                     << kFixtureGrid + QStringList{"a||c", "g|h|i"} << silent;
    QTest::newRow("clone row keeps empty cells empty")
        << "克隆所选行" << Cells{{2, 0}} << none << kFixtureGrid + QStringList{"d|e|<>"} << silent;
    // Cell (2, 2) holds no item, so the current cell decides and row 1 is copied, not row 2.
    QTest::newRow("clone row: only empty cells selected, current row meant")
        << "克隆所选行" << Cells{{2, 2}} << QPoint(1, 0) << kFixtureGrid + QStringList{"a||c"} << silent;
    QTest::newRow("clone row: nothing meant appends a blank row")
        << "克隆所选行" << Cells{} << none << kFixtureGrid + QStringList{"<>|<>|<>"} << silent;

    // Each column prints the row count, then for each item its text and its row and source column.
    // Column 2 has no item in row 2, so its lines go from "1 2" straight to "3 2", while the empty
    // text at "1 1" gets a blank line.
    QTest::newRow("clone columns 1 and 2")
        << "克隆所选列" << Cells{{2, 1}, {0, 2}} << none
        << QStringList{"h1|h2|h3|h2|h3", "a||c||c", "d|e|<>|e|<>", "g|h|i|h|i"}
        << QStringList{"4", "h2", "0 1", "", "1 1", "e", "2 1", "h", "3 1", "4", "h3", "0 2", "c", "1 2", "i", "3 2"};
    QTest::newRow("clone column: nothing meant appends a blank column")
        << "克隆所选列" << Cells{} << none << QStringList{"h1|h2|h3|<>", "a||c|<>", "d|e|<>|<>", "g|h|i|<>"}
        << QStringList{"4"};

    // Row 1 is selected and current, yet the blank row goes to the end.
    QTest::newRow("add row") << "增加空白行" << Cells{{1, 1}} << QPoint(1, 1) << kFixtureGrid + QStringList{"<>|<>|<>"}
                             << silent;
    QTest::newRow("add column") << "增加空白列" << Cells{{1, 1}} << QPoint(1, 1)
                                << QStringList{"h1|h2|h3|<>", "a||c|<>", "d|e|<>|<>", "g|h|i|<>"} << silent;

    // The numbers refer to the grid before the command. Removing row 1 first would move the old
    // row 3 up to 2, so a removal of row 3 after that would miss it.
    QTest::newRow("delete rows 3 and 1") << "删除所选行" << Cells{{3, 1}, {1, 0}, {3, 0}} << none
                                         << QStringList{"h1|h2|h3", "d|e|<>"} << silent;
    QTest::newRow("delete the header row")
        << "删除所选行" << Cells{{0, 0}} << none << QStringList(kFixtureGrid.mid(1)) << silent;
    QTest::newRow("delete row: only empty cells selected, current row meant")
        << "删除所选行" << Cells{{2, 2}} << QPoint(3, 2) << QStringList(kFixtureGrid.mid(0, 3)) << silent;
    // Cloning appends a blank row in this case; deleting must leave the grid alone.
    QTest::newRow("delete row: nothing meant does nothing")
        << "删除所选行" << Cells{} << none << kFixtureGrid << silent;
    QTest::newRow("delete columns 0 and 2")
        << "删除所选列" << Cells{{0, 2}, {1, 0}} << none << QStringList{"h2", "", "e", "h"} << silent;
    QTest::newRow("delete column: nothing meant does nothing")
        << "删除所选列" << Cells{} << none << kFixtureGrid << silent;
}

void tst_TableEditing::command()
{
    QFETCH(QString, entry);
    QFETCH(Cells, selected);
    QFETCH(QPoint, current);
    QFETCH(QStringList, grid);
    QFETCH(QStringList, output);

    Table table;
    table.show();
    prepare(table, selected, current);
    // Copied before the command, to show that editing changes the grid and not table.data.
    const csvformat::Rows loaded = table.data;

    // Starts after prepare, since an import prints lines of its own.
    StdoutCapture capture;
    QVERIFY(runMenuCommand(table, entry));
    QCOMPARE(gridContents(table.tableWidget), grid);
    QCOMPARE(capture.lines(), output);
    QVERIFY(formattext::sameText(table.data, loaded));
}

void tst_TableEditing::meantNumbers_data()
{
    QTest::addColumn<Cells>("selected");
    QTest::addColumn<QPoint>("current");
    QTest::addColumn<QList<int>>("rows");
    QTest::addColumn<QList<int>>("columns");

    // Rows 3, 1, 3 come back as 1, 3 and columns 2, 0, 0 as 0, 2: sorted, each once.
    QTest::newRow("items, unsorted with duplicates")
        << Cells{{3, 2}, {1, 0}, {3, 0}} << QPoint(-1, -1) << QList<int>{1, 3} << QList<int>{0, 2};
    QTest::newRow("item with empty text counts") << Cells{{1, 1}} << QPoint(-1, -1) << QList<int>{1} << QList<int>{1};
    QTest::newRow("empty cells count for nothing") << Cells{{2, 2}} << QPoint(0, 1) << QList<int>{0} << QList<int>{1};
    // The list is then not empty but holds a single -1, which a caller must not use as an index.
    QTest::newRow("no current cell") << Cells{} << QPoint(-1, -1) << QList<int>{-1} << QList<int>{-1};
}

void tst_TableEditing::meantNumbers()
{
    QFETCH(Cells, selected);
    QFETCH(QPoint, current);
    QFETCH(QList<int>, rows);
    QFETCH(QList<int>, columns);

    Table table;
    table.show();
    prepare(table, selected, current);
    QCOMPARE(table.get_select_row_or_col_nums(), rows);
    QCOMPARE(table.get_select_row_or_col_nums(QStringLiteral("row")), rows);
    QCOMPARE(table.get_select_row_or_col_nums(QStringLiteral("col")), columns);
}

void tst_TableEditing::cloneColumnOfGridWithoutRows()
{
    Table table;
    table.show();
    prepare(table, {}, QPoint(-1, -1));
    // Deleting every row leaves the three columns, so the clone adds a fourth with no cell to copy
    // and prints just the row count.
    table.tableWidget->selectAll();
    QVERIFY(runMenuCommand(table, QStringLiteral("删除所选行")));
    QCOMPARE(table.tableWidget->rowCount(), 0);

    StdoutCapture capture;
    QVERIFY(runMenuCommand(table, QStringLiteral("克隆所选列")));
    QCOMPARE(capture.lines(), QStringList{"0"});
    QCOMPARE(table.tableWidget->columnCount(), 4);
}

void tst_TableEditing::batchedLinesGoOutInPieces()
{
    const QString line(40, QLatin1Char('x'));
    const int manyLines = 5000; // some 200 KB
    StdoutCapture capture;
    {
        const consoleout::LineBatch outer;
        consoleout::writeLine(QStringLiteral("first"));
        {
            const consoleout::LineBatch inner;
            consoleout::writeLine(QStringLiteral("second"));
        }
        // The end of the inner batch sends nothing; both lines wait for the outer one.
        QCOMPARE(capture.lines(), QStringList());
        for (int i = 0; i < manyLines; ++i)
            consoleout::writeLine(line);
        const int outSoFar = capture.lines().size();
        // There are 5002 lines in all. More than 2 but fewer than 5002 while the outer batch is
        // open means that full pieces go out early and the rest is still held.
        QVERIFY2(outSoFar > 2 && outSoFar < manyLines + 2, qPrintable(QString::number(outSoFar)));
    }
    QCOMPARE(capture.lines(),
             QStringList({"first", "second"}) + QStringList(QVector<QString>(manyLines, line).toList()));
    consoleout::writeLine(QStringLiteral("after"));
    QCOMPARE(capture.lines().constLast(), QStringLiteral("after"));
}

// More lines than one piece holds, all of them when the command returns.
void tst_TableEditing::cloneColumnsWritesEveryLineInOrder()
{
    // Counts the header, so data rows run from 1 to 2999 and 1 + 2 * 3000 = 6001 lines are
    // expected.
    const int rows = 3000;
    QByteArray file = "h1,h2\n";
    QStringList expected{QString::number(rows)};
    for (int row = 1; row < rows; ++row) {
        file += "a" + QByteArray::number(row) + ",中文" + QByteArray::number(row) + "\n";
        expected << QStringLiteral("中文%1").arg(row) << QStringLiteral("%1 1").arg(row);
    }
    // The loop put row 1 right after the row count, so the header's two lines are slipped in
    // between.
    expected.insert(1, QStringLiteral("h2"));
    expected.insert(2, QStringLiteral("0 1"));
    const QString path = dir.filePath(QStringLiteral("long.csv"));
    writeBytes(path, file);

    Table table;
    table.show();
    QVERIFY(importFile(table, path));
    table.tableWidget->setCurrentCell(0, 1);
    StdoutCapture capture;
    QVERIFY(runMenuCommand(table, QStringLiteral("克隆所选列")));
    QCOMPARE(capture.lines(), expected);
    QCOMPARE(table.tableWidget->item(rows - 1, 2)->text(), QStringLiteral("中文%1").arg(rows - 1));
}

QTEST_MAIN(tst_TableEditing)
#include "tst_table_editing.moc"
