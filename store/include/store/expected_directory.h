#pragma once
// The directory the device must hold, as the queue will leave it: what the last complete
// listing showed, with each change the device acknowledged since, and then each change
// still queued, in the order the device will meet them. A change is planned against the
// directory it will meet (a deletion's index is its file's place there), and a listing is
// held against the directory at its own place in the queue.
//
// Files are known by an identity that outlives their numbers: a file keeps it from one
// listing to the next while it is listed under the same name and size, so a deletion names
// the file the technician pointed at, never whatever now stands in its row.
//
// Before any complete listing, or after a change went out and its answer never came, the
// directory is not known: only the uploads acknowledged since are, and they must be the
// last files of the next listing.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "link/outcome.h"
#include "store/directory_listing.h"

namespace brimsel {

struct ExpectedFile {
    std::uint64_t id = 0;
    std::string name;  // code page 1251
    std::uint16_t size = 0;
    // A device that counts the header in is taken at its word too (uploads only).
    std::uint16_t sizeWithHeader = 0;
    bool made = false;  // an upload made it since the last listing
};

class ExpectedDirectory {
public:
    enum class Change { Create, Delete, Erase };

    bool Known() const noexcept { return known_; }
    // Acknowledged by the device so far (known or not).
    const std::vector<ExpectedFile>& Now() const noexcept { return files_; }

    // --- changes queued: `serial` is the command's serial number in the link's queue ---
    void PlanCreate(std::uint64_t serial, ExpectedFile file);
    void PlanDelete(std::uint64_t serial, std::uint64_t id, std::string name);
    void PlanErase(std::uint64_t serial);
    // The place of file `id` in the directory the command `serial` will meet (every change
    // queued before it made), if it is there. Only while known.
    std::optional<std::size_t> IndexBefore(std::uint64_t serial, std::uint64_t id) const;
    // The same for a command about to be queued: every change planned so far is made.
    std::optional<std::size_t> IndexAtTail(std::uint64_t id) const {
        return IndexBefore(std::numeric_limits<std::uint64_t>::max(), id);
    }
    // A deletion or an erase is queued, or one was made since the last listing: the device
    // may number its files otherwise after it (one fills a deleted file's place with its
    // last file), which only a listing tells.
    bool RenumberingQueued() const noexcept;
    // A deletion of file `id` is queued and not yet acknowledged.
    bool DeletionQueued(std::uint64_t id) const noexcept;
    // The deletions queued, for planning them again: serial, file and its name.
    struct Deletion {
        std::uint64_t serial = 0;
        std::uint64_t id = 0;
        std::string name;
    };
    std::vector<Deletion> QueuedDeletions() const;
    // The change queued as `serial` will not be made (its command no longer asks for it).
    void Cancel(std::uint64_t serial);
    // The file of this listing entry in the directory now: by its identity when it has one,
    // else by its place, name and size. None when no such file is there.
    std::optional<std::uint64_t> Find(const DirectoryEntry& seen) const;

    // --- the device's answers ---
    // The change queued as `serial` was acknowledged (the device made it).
    void Acknowledge(std::uint64_t serial);
    // Whether a change was acknowledged since the last complete listing.
    bool Changed() const noexcept { return changed_; }
    // Holds a complete listing against what the acknowledged changes must leave; none when
    // it is what they must leave (or no change was acknowledged since the last listing).
    // `renumbered` is set when it holds exactly those files in another order.
    std::optional<Outcome> Check(const std::vector<DirectoryEntry>& listed, bool& renumbered) const;
    // A complete listing: the device holds this now. Files still listed keep their
    // identities, and the entries are given them; changes still queued stay planned.
    void Listed(std::vector<DirectoryEntry>& entries);
    // The queue was dropped; `changeOnLine` when its head was a change that went out and
    // was never answered, which leaves the directory unknown.
    void Dropped(bool changeOnLine);

private:
    struct Planned {
        std::uint64_t serial = 0;
        Change change = Change::Create;
        ExpectedFile file;  // create: the file; delete: file.id
    };
    void Forget();

    bool known_ = false;
    bool changed_ = false;
    bool orderUnknown_ = false;  // a deletion made since the last listing
    std::vector<ExpectedFile> files_;
    std::vector<Planned> queued_;               // in serial order
    std::vector<std::string> deletedAsked_;     // code page 1251, since the last listing
    std::uint64_t nextId_ = 1;
    // Listed's room, kept between listings.
    std::vector<ExpectedFile> listed_;
    std::vector<bool> taken_;
    mutable std::vector<bool> matched_;  // Check's
};

}  // namespace brimsel
