// Table: Ctrl+C copies the first selected range as tab-separated text.
#include "window/table.h"

#include "base/qtlimits.h"
#include "grid/gridmemory.h"
#include "grid/gridtext.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>

#include <new>

void Table::keyPressEvent(QKeyEvent *event)
{
    if (event->modifiers() != Qt::ControlModifier || event->key() != Qt::Key_C)
        return;
    const QList<QTableWidgetSelectionRange> ranges = tableWidget->selectedRanges();
    if (ranges.isEmpty())
        return;
    const QTableWidgetSelectionRange &range = ranges.first();

    // A text that does not fit is not copied, and the clipboard keeps what it had.
    const RangeText rangeText(tableWidget, range);
    const qint64 length = rangeText.length();
    if (length > qtlimits::kMaxStringUnits) {
        reportFailure(QStringLiteral("所选区域的文本有 %1 个字符，超过一次复制能容纳的 %2 个字符，未复制。")
                          .arg(length)
                          .arg(qtlimits::kMaxStringUnits));
        return;
    }
    const QString refusal = memoryRefusal(gridmemory::clipboardBytes(length), [](qint64 neededMb, qint64 availableMb) {
        return QStringLiteral("复制所选区域需要约 %1 MB 内存，当前只有 %2 MB 可用，未复制。")
            .arg(neededMb)
            .arg(availableMb);
    });
    if (!refusal.isEmpty()) {
        reportFailure(refusal);
        return;
    }
    QString text;
    try {
        text = rangeText.text();
    } catch (const std::bad_alloc &) {
        reportFailure(QStringLiteral("内存不足，未复制所选区域。"));
        return;
    }
    QApplication::clipboard()->setText(text);
}
