/*
 * Presses Ctrl+C on a loaded table and compares the clipboard's text with what the selection
 * should give. The CSV file is written once for the whole run, while each test builds its own
 * Table, loads that file through loadFixture and sets up the selection. In the copied text a tab
 * follows every cell, the last of a row included, and a line feed follows every row.
 */
#include "window/table.h"

#include "support/tablesupport.h"

#include <QClipboard>
#include <QKeyEvent>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

using Ranges = QList<QTableWidgetSelectionRange>;
// A QList of a declared type is a metatype by itself, so this lets Ranges pass through addColumn
// and QFETCH.
Q_DECLARE_METATYPE(QTableWidgetSelectionRange)
Q_DECLARE_METATYPE(Qt::KeyboardModifiers)

class tst_TableClipboard : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void ctrlC_data();
    void ctrlC();
    void copiesTextAsItIsNow();
    void windowHandlerAloneWithNothingSelected();

private:
    void loadFixture(Table &table);

    QTemporaryDir dir;
};

// Planted before a key press that may copy nothing: finding it afterwards shows the clipboard was
// left alone, not overwritten with empty text.
static const QString kUnchanged = QStringLiteral("clipboard before the key press");

void tst_TableClipboard::initTestCase()
{
    writeBytes(dir.filePath(QStringLiteral("fixture.csv")), kFixtureFile);
}

void tst_TableClipboard::cleanup()
{
    QVERIFY(strayWindows().isEmpty());
}

void tst_TableClipboard::loadFixture(Table &table)
{
    table.show();
    QVERIFY(importFile(table, dir.filePath(QStringLiteral("fixture.csv"))));
    table.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&table));
    table.tableWidget->setFocus();
    // ctrlC sends its key to whichever widget has the focus, so the grid must have it first.
    QTRY_COMPARE(QApplication::focusWidget(), table.tableWidget);
}

void tst_TableClipboard::ctrlC_data()
{
    QTest::addColumn<Ranges>("ranges");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<QString>("clipboard");

    const Qt::KeyboardModifiers control = Qt::ControlModifier;
    QTest::newRow("single cell") << Ranges{{1, 0, 1, 0}} << control << "a\t\n";
    // Ranges are top, left, bottom, right, counted from 0 with the header line as row 0: rows 2 to
    // 3, columns 0 to 1.
    QTest::newRow("rows and columns") << Ranges{{2, 0, 3, 1}} << control << "d\te\t\ng\th\t\n";
    QTest::newRow("empty text and empty cell inside") << Ranges{{1, 1, 2, 2}} << control << "\tc\t\ne\t\t\n";
    QTest::newRow("whole table") << Ranges{{0, 0, 3, 2}} << control << "h1\th2\th3\t\na\t\tc\t\nd\te\t\t\ng\th\ti\t\n";
    QTest::newRow("two ranges: the first only") << Ranges{{0, 0, 0, 1}, {3, 2, 3, 2}} << control << "h1\th2\t\n";
    QTest::newRow("Ctrl+Shift+C") << Ranges{{1, 0, 1, 0}} << (Qt::ControlModifier | Qt::ShiftModifier) << kUnchanged;
    QTest::newRow("Ctrl+Alt+C") << Ranges{{1, 0, 1, 0}} << (Qt::ControlModifier | Qt::AltModifier) << kUnchanged;
    QTest::newRow("C alone") << Ranges{{1, 0, 1, 0}} << Qt::KeyboardModifiers() << kUnchanged;
    QTest::newRow("nothing selected, no current cell") << Ranges{} << control << kUnchanged;
}

void tst_TableClipboard::ctrlC()
{
    QFETCH(Ranges, ranges);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(QString, clipboard);

    Table table;
    loadFixture(table);
    QTableWidget *grid = table.tableWidget;
    grid->clearSelection();
    // Clearing the selection leaves the current cell in place, so it is reset separately for the
    // row that needs neither.
    grid->setCurrentIndex(QModelIndex());
    for (const QTableWidgetSelectionRange &range : ranges)
        grid->setRangeSelected(range, true);
    // A key the grid types into a cell would open an editor; keep C alone harmless.
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    QApplication::clipboard()->setText(kUnchanged);

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_C, modifiers);
    QCOMPARE(QApplication::clipboard()->text(), clipboard);
}

void tst_TableClipboard::copiesTextAsItIsNow()
{
    Table table;
    loadFixture(table);
    QTableWidget *grid = table.tableWidget;
    grid->item(1, 0)->setText(QStringLiteral("改过"));
    grid->setItem(2, 2, new QTableWidgetItem(QStringLiteral("新")));
    grid->setRangeSelected({1, 0, 2, 2}, true);

    QTest::keyClick(grid, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("改过\t\tc\t\nd\te\t新\t\n"));
}

void tst_TableClipboard::windowHandlerAloneWithNothingSelected()
{
    Table table;
    loadFixture(table);
    table.tableWidget->setCurrentCell(1, 0);
    // setCurrentCell also selects the cell, so the selection is cleared after it; the current cell
    // stays, unlike in ctrlC's last row. The event then goes straight to the window, past the
    // grid.
    table.tableWidget->clearSelection();
    QApplication::clipboard()->setText(kUnchanged);

    QKeyEvent press(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier, QStringLiteral("c"));
    QApplication::sendEvent(&table, &press);
    QCOMPARE(QApplication::clipboard()->text(), kUnchanged);
}

QTEST_MAIN(tst_TableClipboard)
#include "tst_table_clipboard.moc"
