#include "grid/cellitem.h"

#include "grid/grid.h"

// The Itanium C++ ABI of GCC and Clang (MinGW's too) lays a derived class's
// members into its base's tail padding, so that a cell costs no more than a
// QTableWidgetItem. MSVC does not: there each cell takes 8 bytes more, and
// the memory estimates are that much short (an MSVC build is not tested).
#if defined(__GNUC__) || defined(__clang__)
static_assert(sizeof(void *) != 8 || sizeof(CellItem) == sizeof(QTableWidgetItem),
              "a loaded field's offset fits in the base class's tail padding");
#endif

namespace {

// The rows a loaded item's grid keeps; none while the item is out of one.
const csvformat::Rows *loadedText(const QTableWidget *grid)
{
    const auto *owner = qobject_cast<const Grid *>(grid);
    return owner && !owner->loadedText().isEmpty() ? &owner->loadedText() : nullptr;
}

} // namespace

CellItem::CellItem(const QString &text)
    : QTableWidgetItem(Type)
{
    if (!text.isEmpty())
        QTableWidgetItem::setData(Qt::DisplayRole, text);
}

CellItem::CellItem(LoadedField, quint32 offset)
    : QTableWidgetItem(Type)
    , loadedAt_(offset)
{
}

CellItem *CellItem::loaded(quint32 offset)
{
    return new CellItem(LoadedField(), offset);
}

QVariant CellItem::data(int role) const
{
    if ((role == Qt::DisplayRole || role == Qt::EditRole) && loadedAt_ != kOwnText) {
        const csvformat::Rows *rows = loadedText(tableWidget());
        return rows ? rows->fieldAt(loadedAt_).toString() : QString();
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
    if (loadedAt_ != kOwnText) {
        if (data(Qt::DisplayRole).toString() == text)
            return;
        loadedAt_ = kOwnText;
    }
    QTableWidgetItem::setData(Qt::DisplayRole, text);
}

QTableWidgetItem *CellItem::clone() const
{
    // QTableWidgetItem::operator= takes the other roles and the flags but not
    // the type.
    auto *copy = new CellItem;
    static_cast<QTableWidgetItem &>(*copy) = *this;
    if (loadedAt_ != kOwnText)
        copy->QTableWidgetItem::setData(Qt::DisplayRole, data(Qt::DisplayRole));
    return copy;
}

CellItem *CellItem::textCopyOf(const QTableWidgetItem *item)
{
    if (item->type() == Type) {
        const auto *cell = static_cast<const CellItem *>(item);
        if (cell->loadedAt_ != kOwnText)
            return loaded(cell->loadedAt_);
    }
    return new CellItem(item->text());
}

ItemTextReader::ItemTextReader(const Grid *grid)
    : loaded(grid ? grid->loadedText() : csvformat::Rows())
{
}

QStringView ItemTextReader::operator()(const QTableWidgetItem *item)
{
    if (item->type() == CellItem::Type) {
        const quint32 offset = static_cast<const CellItem *>(item)->loadedAt_;
        if (offset != CellItem::kOwnText)
            return loaded.isEmpty() ? QStringView() : loaded.fieldAt(offset);
    }
    storage = item->text();
    return storage;
}
