// Table: Ctrl+C copies the first selected range as tab-separated text.
#include "table.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QTableWidget>

namespace {

bool isCopyKey(const QKeyEvent *event)
{
    return event->modifiers() == Qt::ControlModifier && event->key() == Qt::Key_C;
}

} // namespace

bool Table::eventFilter(QObject *watched, QEvent *event)
{
    // The grid answers Ctrl+C itself with the current cell's text before the
    // window sees the key; a selection is copied whole here instead.
    if (watched == tableWidget && event->type() == QEvent::KeyPress) {
        auto *keyEvent = static_cast<QKeyEvent *>(event);
        if (isCopyKey(keyEvent) && !tableWidget->selectedRanges().isEmpty()) {
            keyPressEvent(keyEvent);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void Table::keyPressEvent(QKeyEvent *event)
{
    if (!isCopyKey(event))
        return;
    const QList<QTableWidgetSelectionRange> ranges = tableWidget->selectedRanges();
    if (ranges.isEmpty())
        return;
    const QTableWidgetSelectionRange &range = ranges.first();

    QString text;
    for (int row = range.topRow(); row <= range.bottomRow(); ++row) {
        for (int column = range.leftColumn(); column <= range.rightColumn(); ++column) {
            if (const QTableWidgetItem *item = tableWidget->item(row, column))
                text += item->text();
            text += QLatin1Char('\t');
        }
        text += QLatin1Char('\n');
    }
    QApplication::clipboard()->setText(text);
}
