// Table: importing a CSV file into the grid and saving the grid as one.
#include "table.h"

#include "core/consoleout.h"
#include "core/csvformat.h"
#include "core/fileio.h"
#include "core/textcodec.h"
#include "gridops.h"

#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QTableWidget>

namespace {

const QString kDialogCaption = QStringLiteral("选取文件");
const QString kDialogFilter = QStringLiteral("CSV Files (*.csv);;Text Files (*.txt);;All Files (*)");

void writeCancelLines()
{
    consoleout::writeLine(QString());
    consoleout::writeLine(QStringLiteral("取消选择"));
}

} // namespace

void Table::slot_btn_chooseFile()
{
    data.clear();
    QString selectedFilter;
    const QString path = QFileDialog::getOpenFileName(this, kDialogCaption, QDir::currentPath(),
                                                      kDialogFilter, &selectedFilter);
    // The dialog returns an empty path when the user cancels.
    if (path.isEmpty()) {
        writeCancelLines();
        return;
    }
    consoleout::writeLine(QString());
    consoleout::writeLine(QStringLiteral("你选择的文件为:"));
    consoleout::writeLine(path);
    consoleout::writeLine(QStringLiteral("文件筛选器类型: ") + QLatin1Char(' ') + selectedFilter);
    load_data(path);
}

// Reads, decodes and parses in turn, and touches the grid only once all three have succeeded, so a
// failed import leaves the table on screen as it was.
void Table::load_data(const QString &fileName_choose)
{
    const fileio::ReadResult file = fileio::readWholeFile(fileName_choose);
    if (!file.error.isEmpty()) {
        consoleout::writeLine(file.error);
        showNotice(file.error);
        return;
    }
    const std::optional<csvformat::DecodedText> decoded = csvformat::decode(file.bytes);
    if (!decoded) {
        const QString error = QStringLiteral("文件既不是有效的 UTF-8 文本，也不是有效的 GBK 文本，无法导入：%1")
                                  .arg(fileName_choose);
        consoleout::writeLine(error);
        showNotice(error);
        return;
    }

    csvformat::ParseResult parsed = csvformat::parse(decoded->text);
    switch (parsed.error) {
    case csvformat::ParseError::TooFewLines:
        showNotice(QStringLiteral("你选择的文件内容行数≤1行"));
        return;
    case csvformat::ParseError::TooManyFields:
        showNotice(QStringLiteral("第一行默认识别为表头，但内容的字段数超出表头。"));
        return;
    case csvformat::ParseError::None:
        break;
    }

    gridops::fill(tableWidget, parsed.rows, parsed.columnCount);
    // Has to follow the filling, since the widths are measured from the cells' contents.
    tableWidget->horizontalHeader()->resizeSections(QHeaderView::ResizeToContents);

    // Comes last because fill() still reads these rows; parsed is not const so that they can be
    // moved out instead of copied.
    data = std::move(parsed.rows);
}

// Takes the texts out of the grid, joins them into one text and tries the encodings in order. The
// first successful write ends the method, so the report at the bottom is reached only when no
// attempt has worked.
void Table::save_csv()
{
    // An empty cell is saved as one blank, an item with empty text as nothing.
    const QVector<QStringList> rows = gridops::texts(tableWidget, QStringLiteral(" "));

    QString selectedFilter;
    const QString path = QFileDialog::getSaveFileName(this, kDialogCaption, QDir::currentPath(),
                                                      kDialogFilter, &selectedFilter);
    if (path.isEmpty()) {
        writeCancelLines();
        return;
    }

    const QString text = csvformat::serialise(rows);
    // Handed to the encoders rather than to serialise(), so both attempts start from the same
    // text.
    const QByteArray lineBreak = csvformat::platformLineBreak();
    // UTF-8 first; GBK only when the UTF-8 attempt fails.
    QString error = QStringLiteral("表格中有无法用 UTF-8 或 GBK 保存的字符，无法保存：%1").arg(path);
    for (const auto encode : {textcodec::encodeUtf8, textcodec::encodeGbk}) {
        const std::optional<QByteArray> bytes = encode(text, lineBreak);
        // No bytes means that this encoding failed, and nothing is written for it; error keeps the
        // message it had.
        if (!bytes)
            continue;
        const QString writeError = fileio::writeWholeFile(path, *bytes);
        if (writeError.isEmpty())
            return;
        // Replaces the general message with the actual cause. If the UTF-8 write fails and GBK
        // then cannot encode the text, the user sees the UTF-8 write's error; if both writes fail,
        // the GBK one's.
        error = writeError;
    }
    consoleout::writeLine(error);
    showNotice(error);
}
