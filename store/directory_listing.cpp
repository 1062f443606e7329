// The directory listing: a count request, one entry request per file and a free-memory
// request. Each answer writes its own grid row; the row is chosen by the index the device
// puts into the answer, not by the order of arrival.
#include <cstdio>

#include "store/cp1251.h"
#include "store/file_store.h"

namespace brimsel {

namespace {

std::uint16_t Word(Bytes payload, std::size_t offset) {
    return static_cast<std::uint16_t>(payload[offset] | (payload[offset + 1] << 8));
}

std::string Decimal(long value, const char* format) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

}  // namespace

FileStore::FileStore(DeviceLink& link, IFileGrid& grid, ILinkDisplay& display)
    : link_(link), grid_(grid), display_(display) {}

void FileStore::RequestDirectory() {
    link_.QueueCommand(cmdDirectory, nullptr, 1);
    link_.ResetProgress();
}

void FileStore::ShowDirectoryHeader(Bytes payload) {
    const int n = payload[0];
    grid_.SetRowCount(n + 2);
    for (int row = 1; row < grid_.RowCount(); ++row)
        for (int column = 0; column < 4; ++column) grid_.SetCell(column, row, std::string());
    listing_.entries.assign(static_cast<std::size_t>(n), DirectoryEntry{});
    for (int i = 0; i < n; ++i) listing_.entries[static_cast<std::size_t>(i)].index = i;
    listing_.freeMemory.reset();
    RequestDirectoryEntries(n);
}

void FileStore::RequestDirectoryEntries(int n) {
    link_.ReserveQueue(link_.Queue().size() + static_cast<std::size_t>(n) + 1);
    for (int i = 0; i < n; ++i) {
        const std::uint8_t index = static_cast<std::uint8_t>(i);
        link_.QueueCommand(cmdDirectoryEntry, &index, 2);
    }
    link_.QueueCommand(cmdFreeSpace, nullptr, 1);
    link_.ResetProgress();
}

void FileStore::ShowDirectoryEntry(Bytes payload) {
    const int i = payload[0];
    // An index the last count did not announce has no row; the grid never grows from it.
    if (i + 1 > grid_.RowCount() - 2) return;
    const int row = i + 1;
    const std::size_t nameLength = payload[6];
    if (static_cast<std::size_t>(i) < listing_.entries.size()) {
        DirectoryEntry& entry = listing_.entries[static_cast<std::size_t>(i)];
        entry.received = true;
        entry.name.assign(reinterpret_cast<const char*>(payload.data() + 7), nameLength);
        entry.type = Word(payload, 2);
        entry.size = Word(payload, 4);
    }
    grid_.SetCell(0, row, Decimal(i + 1, "%ld"));
    grid_.SetCell(1, row, Cp1251ToUtf8(payload.data() + 7, nameLength));
    grid_.SetCell(2, row, FileTypeName(Word(payload, 2)));
    grid_.SetCell(3, row, Decimal(Word(payload, 4), "%ld б."));
}

void FileStore::ShowFreeSpace(Bytes payload) {
    const std::uint16_t free = Word(payload, 0);
    grid_.SetCell(1, grid_.RowCount() - 1, Decimal(free, "Свободно - %ld байт"));
    freeSpace_ = free;
    listing_.freeMemory = free;
}

}  // namespace brimsel
