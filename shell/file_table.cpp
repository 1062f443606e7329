/*
 * Sets up a table view over its own listing model and replaces part of the mouse handling. Column
 * 0 stands in for the hidden row header: a left press near a row border there starts a resize,
 * moves set the height and a release ends it, with resizedRow_ at 0 or above marking the drag. A
 * new listing goes to the model first, and then a selection lost with its row is put back.
 */
#include "shell/file_table.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QPalette>
#include <QScrollBar>
#include <algorithm>

#include "look.h"
#include "store/listed_files.h"
#include "window_words/listing_words.h"

namespace brimsel {
namespace {

constexpr int kBorderGrip = 2;  // pixels either side of a row border that start a resize

}  // namespace

// model_ is both a member and a child of the table. As a member it is destroyed first and leaves
// the child list then, so QObject does not delete it again.
FileTable::FileTable(QWidget* parent) : QTableView(parent), model_(this) {
    setObjectName(QStringLiteral("fileTable"));
    setModel(&model_);
    setFont(look::WindowFont(true));

    QPalette palette = this->palette();
    palette.setColor(QPalette::Base, look::kPaleYellow);
    setPalette(palette);

    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setShowGrid(true);
    setWordWrap(false);
    setTextElideMode(Qt::ElideNone);
    setCornerButtonEnabled(false);
    verticalScrollBar()->setTracking(true);

    QHeaderView* heading = horizontalHeader();
    heading->setFont(look::WindowFont(true));
    heading->setStyleSheet(QStringLiteral("QHeaderView::section { background-color: %1; color: black;"
                                          " border: none; border-right: 1px solid #A0A0A0;"
                                          " border-bottom: 1px solid #A0A0A0; padding: 0px 2px; }")
                               .arg(look::kPink.name()));
    heading->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    heading->setSectionResizeMode(QHeaderView::Interactive);
    heading->setStretchLastSection(false);
    heading->setHighlightSections(false);
    heading->setSectionsClickable(false);
    heading->setMinimumSectionSize(1);
    heading->setFixedHeight(kRowHeight);

    QHeaderView* rows = verticalHeader();
    // Hidden, this header still holds the heights that setRowHeight changes, but offers no border
    // to drag; the mouse handlers supply that.
    rows->hide();
    rows->setMinimumSectionSize(1);
    rows->setDefaultSectionSize(kRowHeight);
    rows->setSectionResizeMode(QHeaderView::Interactive);

    SelectCell(0, kNameColumn);
}

void FileTable::ShowListing(const DirectoryListing& listing) {
    // Copied before the model changes, since removing rows can move the view's own current index.
    const QModelIndex current = currentIndex();
    model_.SetListing(listing);
    // A selection that went with its row moves to the last row left.
    const int rows = model_.rowCount();
    if (rows > 0 && selectionModel()->selectedIndexes().isEmpty()) {
        // With row 7 current before and 5 rows left, min(7, 4) selects row 4.
        const int row = current.isValid() ? std::min(current.row(), rows - 1) : 0;
        const int column = current.isValid() ? std::max(current.column(), int(kNameColumn)) : int(kNameColumn);
        SelectCell(row, column);
    }
}

void FileTable::SelectCell(int row, int column) {
    const QModelIndex cell = model_.index(row, column);
    selectionModel()->setCurrentIndex(cell, QItemSelectionModel::ClearAndSelect);
}

bool FileTable::InFixedColumn(const QPoint& pos) const { return columnAt(pos.x()) == 0; }

// With unscrolled rows 17 high, row 1 starts at y 17 and row 2 at 34: y 19 is 2 past the top of
// row 1 and gives row 0, y 32 is 2 short of its end and gives row 1, and y 25 gives -1. The top of
// row 0 is no border to drag.
int FileTable::RowBorderAt(const QPoint& pos) const {
    if (!InFixedColumn(pos)) return -1;
    const int row = rowAt(pos.y());
    if (row < 0) {
        // Just below the last row.
        const int last = model_.rowCount() - 1;
        if (last >= 0 && pos.y() - (rowViewportPosition(last) + rowHeight(last)) <= kBorderGrip) return last;
        return -1;
    }
    const int top = rowViewportPosition(row);
    if (pos.y() - top <= kBorderGrip && row > 0) return row - 1;
    if (top + rowHeight(row) - pos.y() <= kBorderGrip) return row;
    return -1;
}

void FileTable::mousePressEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    if (event->button() == Qt::LeftButton) {
        // Tested before the fixed column check below, which would otherwise swallow the press.
        const int border = RowBorderAt(pos);
        if (border >= 0) {
            resizedRow_ = border;
            resizeStartY_ = pos.y();
            resizeStartHeight_ = rowHeight(border);
            event->accept();
            return;
        }
    }
    // The fixed column cannot be selected.
    if (InFixedColumn(pos)) {
        event->accept();
        return;
    }
    QTableView::mousePressEvent(event);
}

void FileTable::mouseMoveEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    if (resizedRow_ >= 0) {
        // Measured from the press, not from the previous move, so the floor of 1 loses nothing:
        // for a row 17 high pressed at y 40, y 50 gives 27, y 10 gives 1, and a return to y 40
        // gives 17 again.
        setRowHeight(resizedRow_, std::max(1, resizeStartHeight_ + pos.y() - resizeStartY_));
        event->accept();
        return;
    }
    if (event->buttons() == Qt::NoButton) {
        if (RowBorderAt(pos) >= 0) {
            viewport()->setCursor(Qt::SplitVCursor);
        } else {
            viewport()->unsetCursor();
        }
    }
    if (InFixedColumn(pos)) {
        event->accept();
        return;
    }
    QTableView::mouseMoveEvent(event);
}

void FileTable::mouseReleaseEvent(QMouseEvent* event) {
    if (resizedRow_ >= 0) {
        resizedRow_ = -1;
        event->accept();
        return;
    }
    QTableView::mouseReleaseEvent(event);
}

void FileTable::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QTableView::mouseDoubleClickEvent(event);
        return;
    }
    const QPoint pos = event->position().toPoint();
    // In the fixed column the view's own handling is skipped, but the signal still goes out.
    if (!InFixedColumn(pos)) QTableView::mouseDoubleClickEvent(event);
    const int tableRow = rowAt(pos.y());
    emit RowDoubleClicked(tableRow);
}

}  // namespace brimsel
