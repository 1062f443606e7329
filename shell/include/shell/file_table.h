#pragma once
// The file table: the listing model shown as a grid of four columns under pink headings.
//
// The headings are Qt's horizontal header, so they stay in view while the rows scroll;
// column 0, the file numbers, is drawn and treated as fixed: pink, never selected, and the
// place where rows are resized by dragging their borders. A cell stays selected however
// the rows change, as technicians are used to.
#include <QTableView>

#include "shell/listing_model.h"

namespace brimsel {

class FileTable : public QTableView {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 17;

    // One empty row (the free-memory row of no listing yet), its name cell selected.
    explicit FileTable(QWidget* parent = nullptr);

    // Shows a new snapshot of the listing.
    void ShowListing(const DirectoryListing& listing);
    // The listing as the table shows it now.
    const DirectoryListing& Shown() const noexcept { return model_.Listing(); }
    // The language of its headings and cells.
    void SetLanguage(Language language) { model_.SetLanguage(language); }

signals:
    // A left double click anywhere in the table, fixed column included: the listing's row
    // under the pointer (0: the first file), or -1 below the last row.
    void RowDoubleClicked(int row);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void SelectCell(int row, int column);
    // The row whose lower border lies under `pos` in the fixed column, or -1.
    int RowBorderAt(const QPoint& pos) const;
    bool InFixedColumn(const QPoint& pos) const;

    ListingModel model_;
    int resizedRow_ = -1;
    int resizeStartY_ = 0;
    int resizeStartHeight_ = 0;
};

}  // namespace brimsel
