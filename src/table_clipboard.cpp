// Table: Ctrl+C copies the first selected range as tab-separated text.
#include "table.h"

#include "cellitem.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QTableWidget>

void Table::keyPressEvent(QKeyEvent *event)
{
    // The modifiers must be exactly Ctrl, so Ctrl+Shift+C copies nothing.
    if (event->modifiers() != Qt::ControlModifier || event->key() != Qt::Key_C)
        return;
    const QList<QTableWidgetSelectionRange> ranges = tableWidget->selectedRanges();
    if (ranges.isEmpty())
        return;
    const QTableWidgetSelectionRange &range = ranges.first();

    GridTexts itemText(tableWidget);
    QString text;
    for (int row = range.topRow(); row <= range.bottomRow(); ++row) {
        for (int column = range.leftColumn(); column <= range.rightColumn(); ++column) {
            if (const QTableWidgetItem *item = tableWidget->item(row, column))
                text += itemText(item);
            // Written for a cell without an item too, which keeps later cells in their columns. A
            // first row a, b and a second row c, empty give a TAB b TAB LF c TAB TAB LF.
            text += QLatin1Char('\t');
        }
        text += QLatin1Char('\n');
    }
    QApplication::clipboard()->setText(text);
}
