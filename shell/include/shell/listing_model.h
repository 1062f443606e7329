#pragma once
// The listing as a table model: a snapshot of the file store's listing, taken when the
// presenter applies a change, shown in four columns with the headings above. The cell
// texts come from window_words/listing_words.h.
#include <QAbstractTableModel>

#include "store/directory_listing.h"
#include "window_words/language.h"

namespace brimsel {

class ListingModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    // Takes a copy; rows come and go as the listing's length changes, so a view keeps
    // its selection where the row it was on still exists.
    void SetListing(const DirectoryListing& listing);
    const DirectoryListing& Listing() const noexcept { return listing_; }
    // The language of the headings and the cells, Russian until set.
    void SetLanguage(Language language);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    // The number column is fixed: shown, never selected.
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    DirectoryListing listing_;
    Language language_ = Language::Russian;
};

}  // namespace brimsel
