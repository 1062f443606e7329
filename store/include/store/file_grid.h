#pragma once
// The file grid (fileTable_) as the listing and the delete operation see it.
// Row 0 is the heading; the listing owns every other row.
#include <string>

namespace brimsel {

class IFileGrid {
public:
    virtual ~IFileGrid() = default;
    virtual int RowCount() const = 0;
    virtual void SetRowCount(int rows) = 0;
    // Text is UTF-8.
    virtual void SetCell(int column, int row, const std::string& text) = 0;
    virtual std::string Cell(int column, int row) const = 0;
};

}  // namespace brimsel
