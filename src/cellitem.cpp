#include "cellitem.h"

#include <QStringList>
#include <QTableWidget>
#include <new>

static_assert(sizeof(void *) != 8 || sizeof(CellItem) == sizeof(QTableWidgetItem) + sizeof(void *),
              "a loaded cell's length fits beside the base class's last member");

CellItem::CellItem(const QString &text)
    : QTableWidgetItem(Type)
    , owned_(text)
{
}

CellItem::CellItem(LoadedField, QStringView field)
    : QTableWidgetItem(Type)
    , loadedLength_(qint32(field.size()))
    , loaded_(reinterpret_cast<const QChar *>(field.data()))
{
}

CellItem *CellItem::loaded(QStringView field)
{
    return new CellItem(LoadedField(), field);
}

CellItem::~CellItem()
{
    if (loadedLength_ < 0)
        owned_.~QString();
}

QVariant CellItem::data(int role) const
{
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return loadedLength_ < 0 ? owned_ : cellText().toString();
    return QTableWidgetItem::data(role);
}

void CellItem::setData(int role, const QVariant &value)
{
    if (role != Qt::DisplayRole && role != Qt::EditRole) {
        QTableWidgetItem::setData(role, value);
        return;
    }
    QString text = value.toString();
    if (cellText() == text)
        return;
    if (loadedLength_ < 0) {
        owned_ = std::move(text);
    } else {
        new (&owned_) QString(std::move(text));
        loadedLength_ = -1;
    }
    if (QTableWidget *grid = tableWidget()) {
        const QModelIndex index = grid->model()->index(row(), column());
        emit grid->model()->dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
    }
}

QTableWidgetItem *CellItem::clone() const
{
    // The base class's copy takes the other roles and the flags but not the type.
    auto *copy = new CellItem(cellText().toString());
    static_cast<QTableWidgetItem &>(*copy) = *this;
    return copy;
}

CellItem *CellItem::textCopy() const
{
    return loadedLength_ < 0 ? new CellItem(owned_) : loaded(cellText());
}

void keepLoadedText(QTableWidget *grid, const QStringList &text)
{
    grid->setProperty("loadedText", text);
}

QStringView itemText(const QTableWidgetItem *item, QString &storage)
{
    if (item->type() == CellItem::Type)
        return static_cast<const CellItem *>(item)->cellText();
    storage = item->text();
    return storage;
}

CellItem *textCopy(const QTableWidgetItem *item)
{
    if (item->type() != CellItem::Type)
        return new CellItem(item->text());
    return static_cast<const CellItem *>(item)->textCopy();
}
