#pragma once
// The listing as data: one entry per file the last count announced, and the free memory
// of the last answer to it. The file store keeps it and tells a view whenever it changes;
// what the technician reads of it is made by the window and the command line.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace brimsel {

struct DirectoryEntry {
    int index = 0;
    bool received = false;  // false until its answer arrived
    std::string name;       // as the device stores it: code page 1251
    std::uint16_t type = 0;
    std::uint16_t size = 0;
    // Which file this is, from one listing to the next (see expected_directory.h); 0 until
    // the listing it belongs to is complete.
    std::uint64_t id = 0;
};

struct DirectoryListing {
    std::vector<DirectoryEntry> entries;
    std::optional<std::uint16_t> freeMemory;  // empty until the answer of this listing
};

// Where the listing is shown. Called on the answer path, after every change: it should
// only note that the listing changed and show it later, from the listing it is given
// (which lives as long as the store).
class IListingView {
public:
    virtual ~IListingView() = default;
    virtual void ListingChanged(const DirectoryListing& listing) = 0;
};

}  // namespace brimsel
