#pragma once
// fileTable_, the file grid, and its face towards the file store (IFileGrid).
//
// The grid's row 0, the headings, is Qt's horizontal header, so it stays in view while
// the rows scroll, as a fixed row does; column 0 is an ordinary column drawn and treated
// as fixed: pink, never selected, and the place where rows are resized by dragging their
// borders. IFileGrid counts rows the original way, heading included: grid row r is table
// row r - 1.
#include <string>

#include <QTableWidget>

#include "store/file_grid.h"

namespace brimsel {

class FileTable : public QTableWidget, public IFileGrid {
    Q_OBJECT
public:
    static constexpr int kColumns = 4;
    static constexpr int kRowHeight = 17;

    // Two rows, the headings and one empty row, with the cell in row 1, column 1 selected.
    explicit FileTable(QWidget* parent = nullptr);

    int RowCount() const override;
    // At least the heading row remains.
    void SetRowCount(int rows) override;
    // UTF-8 in and out; a cell outside the grid is left alone and reads empty.
    void SetCell(int column, int row, const std::string& text) override;
    std::string Cell(int column, int row) const override;
    // The row of the selected cell. Selection skips the fixed column, so a click there
    // leaves it, as it did in the original grid.
    int CurrentRow() const;

    QString CellText(int column, int row) const;
    void SetCellText(int column, int row, const QString& text);

signals:
    // A left double click anywhere in the grid, fixed column included: the grid row under
    // the pointer (heading counted as row 0), or -1 below the last row.
    void RowDoubleClicked(int row);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void FillRow(int tableRow);
    // The table row whose lower border lies under `pos` in the fixed column, or -1.
    int RowBorderAt(const QPoint& pos) const;
    bool InFixedColumn(const QPoint& pos) const;

    int resizedRow_ = -1;
    int resizeStartY_ = 0;
    int resizeStartHeight_ = 0;
};

}  // namespace brimsel
