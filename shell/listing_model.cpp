/*
 * Presents a directory listing to Qt's views as a flat table, wording cells and headings on
 * request from the one stored listing and language. A new listing is announced as rows added or
 * removed at the end, then as changed contents, not as a model reset, which would drop a view's
 * selection. A new language changes only words, never rows.
 */
#include "shell/listing_model.h"

#include <QBrush>

#include "look.h"
#include "store/listed_files.h"
#include "window_words/listing_words.h"

namespace brimsel {

void ListingModel::SetListing(const DirectoryListing& listing) {
    const int before = rowCount();
    const int after = static_cast<int>(ListingRows(listing));
    if (after > before) {
        // The listing is replaced between the begin and end calls because rowCount() reads it;
        // going from 3 rows to 5 announces rows 3 to 4.
        beginInsertRows({}, before, after - 1);
        listing_ = listing;
        endInsertRows();
    } else if (after < before) {
        beginRemoveRows({}, after, before - 1);
        listing_ = listing;
        endRemoveRows();
    } else {
        listing_ = listing;
    }
    // Rows that stay may now show other files; an empty table has no cell to name.
    if (after > 0) emit dataChanged(index(0, 0), index(after - 1, kListingColumns - 1));
}

void ListingModel::SetLanguage(Language language) {
    language_ = language;
    emit headerDataChanged(Qt::Horizontal, 0, kListingColumns - 1);
    if (rowCount() > 0) emit dataChanged(index(0, 0), index(rowCount() - 1, kListingColumns - 1));
}

int ListingModel::rowCount(const QModelIndex& parent) const {
    // A valid parent is a cell, and cells of a table have no children.
    return parent.isValid() ? 0 : static_cast<int>(ListingRows(listing_));
}

int ListingModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kListingColumns; }

QVariant ListingModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    if (role == Qt::DisplayRole)
        return QString::fromStdString(ListingCell(listing_, static_cast<std::size_t>(index.row()), index.column(), language_));
    if (role == Qt::BackgroundRole && index.column() == kNumberColumn) return QBrush(look::kPink);
    return {};
}

QVariant ListingModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    return QString::fromUtf8(ListingHeading(section, language_));
}

Qt::ItemFlags ListingModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    if (index.column() == kNumberColumn) return Qt::ItemIsEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

}  // namespace brimsel
