#pragma once
// The file table read the way the technician reads the screen, for the window's tests: row 0
// is the headings, the rows below are the listing's. The window itself never reads its
// table back, so these live with the tests rather than on FileTable.
#include <string>

#include <QAbstractItemModel>
#include <QItemSelectionModel>

#include "shell/file_table.h"
#include "store/listed_files.h"
#include "window_words/listing_words.h"

namespace brimsel::testing {

inline int GridRowCount(const FileTable& table) { return table.model()->rowCount() + 1; }

// The cell's text as shown; empty outside the grid.
inline QString GridCellText(const FileTable& table, int column, int row) {
    if (column < 0 || column >= kListingColumns || row < 0 || row >= GridRowCount(table)) return {};
    const QAbstractItemModel& model = *table.model();
    if (row == 0) return model.headerData(column, Qt::Horizontal).toString();
    return model.data(model.index(row - 1, column)).toString();
}

inline std::string GridCell(const FileTable& table, int column, int row) {
    return GridCellText(table, column, row).toStdString();
}

// The row of the selected cell, in the same count.
inline int GridCurrentRow(const FileTable& table) {
    const QModelIndexList selected = table.selectionModel()->selectedIndexes();
    if (!selected.isEmpty()) return selected.front().row() + 1;
    const QModelIndex current = table.currentIndex();
    return current.isValid() ? current.row() + 1 : 1;
}

}  // namespace brimsel::testing
