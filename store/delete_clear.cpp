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

void FileStore::DeleteListed(int row) {
    if (row < 0) return;
    if (const DirectoryEntry* file = ListedFile(listing_, static_cast<std::size_t>(row)))
        QueueDelete(static_cast<std::uint8_t>(file->index));
}

bool FileStore::QueueDelete(std::uint8_t index) {
    if (!link_.ActivateComm()) return false;
    link_.QueueCommand(cmdDeleteFile, &index, 2);
    RequestDirectory();
    return true;
}

}  // namespace brimsel
