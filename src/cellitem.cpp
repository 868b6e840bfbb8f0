#include "cellitem.h"

#include <QTableWidget>

Q_DECLARE_METATYPE(csvformat::Rows)

// The Itanium C++ ABI of GCC and Clang (MinGW's too) lays a derived class's
// members into its base's tail padding, so that a cell costs no more than the
// toolkit's own item. MSVC does not: there each cell takes 8 bytes more, and
// the memory estimates are that much short (an MSVC build is not tested).
#if defined(__GNUC__) || defined(__clang__)
static_assert(sizeof(void *) != 8 || sizeof(CellItem) == sizeof(QTableWidgetItem),
              "a loaded field's offset fits in the base class's tail padding");
#endif

namespace {

const char kLoadedTextProperty[] = "loadedText";

csvformat::Rows loadedText(const QTableWidget *grid)
{
    return grid ? grid->property(kLoadedTextProperty).value<csvformat::Rows>() : csvformat::Rows();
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
        const csvformat::Rows rows = loadedText(tableWidget());
        return rows.isEmpty() ? QString() : rows.fieldAt(loadedAt_).toString();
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
    // The base class's copy takes the other roles and the flags but not the type.
    auto *copy = new CellItem;
    static_cast<QTableWidgetItem &>(*copy) = *this;
    if (loadedAt_ != kOwnText)
        copy->QTableWidgetItem::setData(Qt::DisplayRole, data(Qt::DisplayRole));
    return copy;
}

CellItem *CellItem::textCopy() const
{
    if (loadedAt_ != kOwnText)
        return loaded(loadedAt_);
    return new CellItem(QTableWidgetItem::data(Qt::DisplayRole).toString());
}

void keepLoadedText(QTableWidget *grid, const csvformat::Rows &rows)
{
    grid->setProperty(kLoadedTextProperty, QVariant::fromValue(rows));
}

GridTexts::GridTexts(const QTableWidget *grid)
    : loaded(loadedText(grid))
{
}

QStringView GridTexts::operator()(const QTableWidgetItem *item)
{
    if (item->type() == CellItem::Type) {
        const quint32 offset = static_cast<const CellItem *>(item)->loadedAt_;
        if (offset != CellItem::kOwnText)
            return loaded.isEmpty() ? QStringView() : loaded.fieldAt(offset);
    }
    storage = item->text();
    return storage;
}

CellItem *textCopy(const QTableWidgetItem *item)
{
    if (item->type() != CellItem::Type)
        return new CellItem(item->text());
    return static_cast<const CellItem *>(item)->textCopy();
}
