/*
 * Table items either carry a cell number and fetch their text from the grid's loaded rows, or hold
 * text of their own. A loaded item takes its own text the first time a different one is set, and
 * nothing here turns it back. Copies for the same grid keep the number, while clones take the text
 * itself. Bulk reads resolve the numbers through a field reader of their own instead of going
 * through the grid.
 */
#include "grid/cellitem.h"

#include <QTableWidget>

// The Itanium ABI (GCC, Clang, MinGW) puts CellItem's member in QTableWidgetItem's
// tail padding; MSVC does not (README.md, "Building for Windows").
#if defined(__GNUC__) || defined(__clang__)
static_assert(sizeof(void *) != 8 || sizeof(CellItem) == sizeof(QTableWidgetItem),
              "a loaded item's cell number fits in the base class's tail padding");
#endif

namespace {

// What keeps a loaded item's text; none while the item is out of a grid.
const LoadedText *textOwner(const QTableWidget *grid)
{
    // A null grid and one that is no LoadedText both cast to null.
    const LoadedText *owner = qobject_cast<LoadedText *>(grid);
    return owner && !owner->loadedText().isEmpty() ? owner : nullptr;
}

} // namespace

CellItem::CellItem(const QString &text)
    : QTableWidgetItem(Type)
{
    if (!text.isEmpty())
        QTableWidgetItem::setData(Qt::DisplayRole, text);
}

CellItem::CellItem(LoadedField, quint32 cell)
    : QTableWidgetItem(Type)
    , loadedCell_(cell)
{
}

CellItem *CellItem::loaded(quint32 cell)
{
    return new CellItem(LoadedField(), cell);
}

QVariant CellItem::data(int role) const
{
    if ((role == Qt::DisplayRole || role == Qt::EditRole) && loadedCell_ != kOwnText) {
        const LoadedText *text = textOwner(tableWidget());
        return text ? text->loadedField(loadedCell_) : QString();
    }
    const QVariant value = QTableWidgetItem::data(role);
    // An item without text has an empty text, as a loaded empty field has.
    return (role == Qt::DisplayRole || role == Qt::EditRole) && !value.isValid() ? QVariant(QString()) : value;
}

void CellItem::setData(int role, const QVariant &value)
{
    if (role != Qt::DisplayRole && role != Qt::EditRole) {
        QTableWidgetItem::setData(role, value);
        return;
    }
    const QString text = value.toString();
    if (loadedCell_ != kOwnText) {
        // Setting the text already shown, as when an editor closes without a change, leaves the
        // item loaded.
        if (data(Qt::DisplayRole).toString() == text)
            return;
        // The number goes before the base call, which announces the change: a listener reading the
        // item would otherwise get the old text.
        loadedCell_ = kOwnText;
    }
    QTableWidgetItem::setData(Qt::DisplayRole, text);
}

QTableWidgetItem *CellItem::clone() const
{
    // QTableWidgetItem::operator= takes the other roles and the flags, not the type.
    auto *copy = new CellItem;
    static_cast<QTableWidgetItem &>(*copy) = *this;
    // A loaded item has no text among its roles, so it is read through the grid now.
    if (loadedCell_ != kOwnText)
        copy->QTableWidgetItem::setData(Qt::DisplayRole, data(Qt::DisplayRole));
    return copy;
}

CellItem *CellItem::textCopyOf(const QTableWidgetItem *item)
{
    if (item->type() == Type) {
        const auto *cell = static_cast<const CellItem *>(item);
        if (cell->loadedCell_ != kOwnText)
            return loaded(cell->loadedCell_);
    }
    // Only the text goes over; other roles and flags stay behind.
    return new CellItem(item->text());
}

ItemTextReader::ItemTextReader(const LoadedText *grid)
    : loaded(grid ? grid->loadedText() : csvformat::Rows())
{
}

QStringView ItemTextReader::operator()(const QTableWidgetItem *item)
{
    if (item->type() == CellItem::Type) {
        const quint32 cell = static_cast<const CellItem *>(item)->loadedCell_;
        if (cell != CellItem::kOwnText)
            return loaded.rows().isEmpty() ? QStringView() : loaded.cellText(cell);
    }
    // text() returns a temporary, so storage keeps it alive behind the view.
    storage = item->text();
    return storage;
}

bool ItemTextReader::loadedBytes(const QTableWidgetItem *item, std::string_view *bytes)
{
    if (item->type() != CellItem::Type || loaded.rows().isEmpty())
        return false;
    const quint32 cell = static_cast<const CellItem *>(item)->loadedCell_;
    if (cell == CellItem::kOwnText)
        return false;
    // Undoes row * columns + column: with 5 columns, cell 13 is row 2, column 3.
    const quint32 columns = quint32(loaded.rows().columnCount());
    *bytes = loaded.field(int(cell / columns), int(cell % columns));
    return true;
}
