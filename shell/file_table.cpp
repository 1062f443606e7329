#include "shell/file_table.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QPalette>
#include <QScrollBar>
#include <algorithm>

#include "shell/look.h"

namespace brimsel {
namespace {

constexpr int kBorderGrip = 2;  // pixels either side of a row border that start a resize

QString FromUtf8(const std::string& text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

}  // namespace

FileTable::FileTable(QWidget* parent) : QTableWidget(parent) {
    setObjectName(QStringLiteral("fileTable"));
    setColumnCount(kColumns);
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
    for (int column = 0; column < kColumns; ++column) setHorizontalHeaderItem(column, new QTableWidgetItem);

    QHeaderView* rows = verticalHeader();
    rows->hide();
    rows->setMinimumSectionSize(1);
    rows->setDefaultSectionSize(kRowHeight);
    rows->setSectionResizeMode(QHeaderView::Interactive);

    SetRowCount(2);
    setCurrentCell(0, 1);
}

int FileTable::RowCount() const { return rowCount() + 1; }

void FileTable::SetRowCount(int rows) {
    const int tableRows = std::max(rows, 1) - 1;
    const int before = rowCount();
    const QModelIndex current = currentIndex();
    setRowCount(tableRows);
    for (int row = before; row < tableRows; ++row) FillRow(row);

    // The original grid keeps a selected cell however its rows change: a selection that
    // went with its row moves to the last row left.
    if (tableRows > 0 && selectionModel()->selectedIndexes().isEmpty()) {
        const int row = current.isValid() ? std::min(current.row(), tableRows - 1) : 0;
        const int column = current.isValid() ? std::max(current.column(), 1) : 1;
        setCurrentCell(row, column);
    }
}

void FileTable::FillRow(int tableRow) {
    for (int column = 0; column < kColumns; ++column) {
        auto* cell = new QTableWidgetItem;
        if (column == 0) {
            cell->setFlags(Qt::ItemIsEnabled);
            cell->setBackground(look::kPink);
        } else {
            cell->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        }
        setItem(tableRow, column, cell);
    }
}

void FileTable::SetCellText(int column, int row, const QString& text) {
    if (column < 0 || column >= kColumns || row < 0 || row >= RowCount()) return;
    if (row == 0) {
        horizontalHeaderItem(column)->setText(text);
    } else {
        item(row - 1, column)->setText(text);
    }
}

QString FileTable::CellText(int column, int row) const {
    if (column < 0 || column >= kColumns || row < 0 || row >= RowCount()) return {};
    const QTableWidgetItem* cell = row == 0 ? horizontalHeaderItem(column) : item(row - 1, column);
    return cell ? cell->text() : QString();
}

void FileTable::SetCell(int column, int row, const std::string& text) { SetCellText(column, row, FromUtf8(text)); }

std::string FileTable::Cell(int column, int row) const { return CellText(column, row).toStdString(); }

int FileTable::CurrentRow() const {
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    if (!selected.isEmpty()) return selected.front().row() + 1;
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.row() + 1 : 1;
}

bool FileTable::InFixedColumn(const QPoint& pos) const { return columnAt(pos.x()) == 0; }

int FileTable::RowBorderAt(const QPoint& pos) const {
    if (!InFixedColumn(pos)) return -1;
    const int row = rowAt(pos.y());
    if (row < 0) {
        // Just below the last row.
        const int last = rowCount() - 1;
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
    QTableWidget::mousePressEvent(event);
}

void FileTable::mouseMoveEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    if (resizedRow_ >= 0) {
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
    QTableWidget::mouseMoveEvent(event);
}

void FileTable::mouseReleaseEvent(QMouseEvent* event) {
    if (resizedRow_ >= 0) {
        resizedRow_ = -1;
        event->accept();
        return;
    }
    QTableWidget::mouseReleaseEvent(event);
}

void FileTable::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QTableWidget::mouseDoubleClickEvent(event);
        return;
    }
    const QPoint pos = event->position().toPoint();
    if (!InFixedColumn(pos)) QTableWidget::mouseDoubleClickEvent(event);
    const int tableRow = rowAt(pos.y());
    emit RowDoubleClicked(tableRow < 0 ? -1 : tableRow + 1);
}

}  // namespace brimsel
