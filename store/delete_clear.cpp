// Erasing all files and deleting one file by a double click on its row.
// The row is the one under the pointer, never merely the selected one: a double click
// beside a file must not delete another.
#include "store/file_store.h"

namespace brimsel {

bool FileStore::QueueEraseAll() {
    if (!link_.ActivateComm()) return false;
    link_.QueueCommand(cmdClearAll, nullptr, 1);
    link_.ResetProgress();
    return true;
}

void FileStore::DeleteFile(int row) {
    const int rows = grid_.RowCount();
    // The heading, the free-memory row and rows whose entry has not come name no file.
    if (row <= 0 || row >= rows - 1 || grid_.Cell(0, row).empty()) return;
    QueueDelete(static_cast<std::uint8_t>(row - 1));
}

bool FileStore::QueueDelete(std::uint8_t index) {
    if (!link_.ActivateComm()) return false;
    link_.QueueCommand(cmdDeleteFile, &index, 2);
    RequestDirectory();
    return true;
}

}  // namespace brimsel
