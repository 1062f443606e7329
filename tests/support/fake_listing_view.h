#pragma once
// The listing as the window's table shows it, read through the same texts: row 0 holds the
// headings, the rows below the listing's. Before the first listing the table has its one
// empty row.
#include <string>

#include "store/directory_listing.h"
#include "store/listed_files.h"
#include "window_words/listing_words.h"

namespace brimsel::testing {

class FakeListingView : public IListingView {
public:
    void ListingChanged(const DirectoryListing& shown) override {
        listing = &shown;
        ++changes;
    }
    int RowCount() const { return listing ? static_cast<int>(ListingRows(*listing)) + 1 : 2; }
    std::string Cell(int column, int row) const {
        if (row == 0) return ListingHeading(column);
        if (listing == nullptr || row < 0) return {};
        return ListingCell(*listing, static_cast<std::size_t>(row - 1), column);
    }

    const DirectoryListing* listing = nullptr;
    int changes = 0;
};

}  // namespace brimsel::testing
