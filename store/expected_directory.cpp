// The directory as the queue will leave it, and the receipt a listing gives its changes.
#include "store/expected_directory.h"

#include <algorithm>

#include "store/listed_files.h"

namespace brimsel {

namespace {

bool Holds(const DirectoryEntry& listed, const ExpectedFile& e) {
    return listed.name == e.name && (listed.size == e.size || (e.made && listed.size == e.sizeWithHeader));
}

}  // namespace

// --- planning ---

void ExpectedDirectory::PlanCreate(std::uint64_t serial, ExpectedFile file) {
    file.id = nextId_++;
    file.made = true;
    queued_.push_back({serial, Change::Create, std::move(file)});
}

void ExpectedDirectory::PlanDelete(std::uint64_t serial, std::uint64_t id, std::string name) {
    Planned planned{serial, Change::Delete, {}};
    planned.file.id = id;
    planned.file.name = std::move(name);
    queued_.push_back(std::move(planned));
}

void ExpectedDirectory::PlanErase(std::uint64_t serial) { queued_.push_back({serial, Change::Erase, {}}); }

std::optional<std::size_t> ExpectedDirectory::IndexBefore(std::uint64_t serial, std::uint64_t id) const {
    // Counted in place rather than on a copy: it is asked on the answer path too. The
    // directory then is the files now, less those a deletion or an erase queued before
    // `serial` takes, with the files the creates queued before it add, last.
    std::optional<std::uint64_t> erased;  // the last erase before it
    for (const Planned& p : queued_)
        if (p.serial < serial && p.change == Change::Erase) erased = p.serial;
    const auto deleted = [&](std::uint64_t file) {
        return std::any_of(queued_.begin(), queued_.end(), [&](const Planned& p) {
            return p.serial < serial && p.change == Change::Delete && p.file.id == file;
        });
    };
    std::size_t index = 0;
    const auto counts = [&](std::uint64_t file) {
        if (deleted(file)) return false;
        if (file == id) return true;
        ++index;
        return false;
    };
    if (!erased)
        for (const ExpectedFile& file : files_)
            if (counts(file.id)) return index;
    for (const Planned& p : queued_) {
        if (p.serial >= serial) break;
        if (p.change == Change::Create && (!erased || p.serial > *erased) && counts(p.file.id)) return index;
    }
    return std::nullopt;
}

bool ExpectedDirectory::RenumberingQueued() const noexcept {
    return orderUnknown_ ||
           std::any_of(queued_.begin(), queued_.end(), [](const Planned& p) { return p.change != Change::Create; });
}

bool ExpectedDirectory::DeletionQueued(std::uint64_t id) const noexcept {
    return std::any_of(queued_.begin(), queued_.end(),
                       [&](const Planned& p) { return p.change == Change::Delete && p.file.id == id; });
}

std::vector<ExpectedDirectory::Deletion> ExpectedDirectory::QueuedDeletions() const {
    std::vector<Deletion> deletions;
    for (const Planned& planned : queued_)
        if (planned.change == Change::Delete) deletions.push_back({planned.serial, planned.file.id, planned.file.name});
    return deletions;
}

void ExpectedDirectory::Cancel(std::uint64_t serial) {
    std::erase_if(queued_, [&](const Planned& p) { return p.serial == serial; });
}

std::optional<std::uint64_t> ExpectedDirectory::Find(const DirectoryEntry& seen) const {
    if (!known_) return std::nullopt;
    // A file seen in a listing read since keeps its identity however its number moved; one
    // that has none (its listing is still being read) is the file at its place, or failing
    // that the first of its name and size.
    if (seen.id != 0) {
        for (const ExpectedFile& file : files_)
            if (file.id == seen.id) return file.id;
        return std::nullopt;
    }
    const auto index = static_cast<std::size_t>(seen.index);
    if (index < files_.size() && Holds(seen, files_[index])) return files_[index].id;
    for (const ExpectedFile& file : files_)
        if (Holds(seen, file)) return file.id;
    return std::nullopt;
}

// --- the device's answers ---

void ExpectedDirectory::Acknowledge(std::uint64_t serial) {
    const auto planned = std::find_if(queued_.begin(), queued_.end(), [&](const Planned& p) { return p.serial == serial; });
    if (planned == queued_.end()) return;
    changed_ = true;
    switch (planned->change) {
        case Change::Create: files_.push_back(planned->file); break;
        case Change::Delete: {
            const auto file = std::find_if(files_.begin(), files_.end(),
                                           [&](const ExpectedFile& f) { return f.id == planned->file.id; });
            if (known_ && file != files_.end()) {
                deletedAsked_.push_back(file->name);
                files_.erase(file);
                // The rest in order is what most devices leave; only a listing tells.
                orderUnknown_ = true;
            } else {
                // A deletion of a file the directory does not hold (it was not known): the
                // device's numbering is its own from here on.
                Forget();
            }
            break;
        }
        case Change::Erase:
            Forget();
            known_ = true;
            break;
    }
    queued_.erase(planned);
}

void ExpectedDirectory::Forget() {
    known_ = false;
    orderUnknown_ = false;
    files_.clear();
    deletedAsked_.clear();
}

void ExpectedDirectory::Dropped(bool changeOnLine) {
    // The device may have made the change on the line or not: only a listing tells.
    if (changeOnLine) Forget();
    queued_.clear();
    // The changes' receipt is dropped with the queue; a later listing only shows the directory.
    changed_ = false;
}

void ExpectedDirectory::Listed(std::vector<DirectoryEntry>& entries) {
    // Each listed file takes the identity of the file it is, at its own place first. The
    // buffers are kept from one listing to the next, so the answer path allocates nothing
    // once they have grown.
    taken_.assign(files_.size(), false);
    listed_.resize(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        std::size_t match = files_.size();
        if (i < files_.size() && Holds(entries[i], files_[i])) match = i;
        for (std::size_t j = 0; match == files_.size() && j < files_.size(); ++j)
            if (!taken_[j] && Holds(entries[i], files_[j])) match = j;
        ExpectedFile& file = listed_[i];
        if (match < files_.size() && !taken_[match]) {
            taken_[match] = true;
            file.id = files_[match].id;
        } else {
            file.id = nextId_++;
        }
        file.name.assign(entries[i].name);
        file.size = file.sizeWithHeader = entries[i].size;
        file.made = false;
        entries[i].id = file.id;
    }
    files_.swap(listed_);
    known_ = true;
    orderUnknown_ = false;
    changed_ = false;
    deletedAsked_.clear();
}

std::optional<Outcome> ExpectedDirectory::Check(const std::vector<DirectoryEntry>& listed, bool& renumbered) const {
    renumbered = false;
    if (!changed_) return std::nullopt;
    ListingDiff diff;
    if (!known_) {
        // Only the uploads acknowledged since are known: they must be the last files.
        const std::size_t n = files_.size();
        const std::size_t first = listed.size() >= n ? listed.size() - n : 0;
        for (std::size_t i = 0; i < n; ++i)
            if (listed.size() < n || !Holds(listed[first + i], files_[i]))
                diff.notStored.push_back(ShownName(files_[i].name));
    } else {
        if (listed.size() == files_.size() && std::equal(listed.begin(), listed.end(), files_.begin(), Holds))
            return std::nullopt;
        // Each file that must be there, matched with the first listed one that holds it.
        std::vector<bool>& matched = matched_;
        matched.assign(listed.size(), false);
        std::vector<std::string> lost;
        for (const ExpectedFile& e : files_) {
            std::size_t i = 0;
            while (i < listed.size() && (matched[i] || !Holds(listed[i], e))) ++i;
            if (i < listed.size()) matched[i] = true;
            else if (e.made) diff.notStored.push_back(ShownName(e.name));
            else lost.push_back(ShownName(e.name));
        }
        if (!lost.empty()) {
            for (const std::string& name : deletedAsked_) diff.deleted.push_back(ShownName(name));
            diff.deleted.insert(diff.deleted.end(), lost.begin(), lost.end());
        }
        // Every file there and none besides: the device keeps its table in an order of its
        // own (one fills a deleted file's place with its last file). Its numbers changed.
        if (lost.empty() && diff.notStored.empty() && listed.size() == files_.size() &&
            std::all_of(matched.begin(), matched.end(), [](bool m) { return m; })) {
            renumbered = true;
            return std::nullopt;
        }
        for (std::size_t i = 0; i < listed.size(); ++i) {
            if (matched[i]) continue;
            std::vector<int> numbers;
            for (std::size_t j = 0; j < listed.size(); ++j)
                if (listed[j].name == listed[i].name) numbers.push_back(static_cast<int>(j) + 1);
            if (numbers.size() == 1) {
                diff.unexpected.push_back({ShownName(listed[i].name), static_cast<int>(i) + 1});
                continue;
            }
            const std::string name = ShownName(listed[i].name);
            const bool told = std::any_of(diff.copies.begin(), diff.copies.end(),
                                          [&](const ListingDiff::Copies& c) { return c.numbers == numbers; });
            if (!told) diff.copies.push_back({name, std::move(numbers)});
        }
    }
    if (!diff.notStored.empty() && diff.deleted.empty() && diff.copies.empty() && diff.unexpected.empty() &&
        diff.notStored.size() == 1) {
        // The one thing wrong: the device did not store the file.
        Outcome outcome = Outcome::Of(Outcome::Kind::NotStored);
        outcome.file = diff.notStored.front();
        for (const ExpectedFile& e : files_)
            if (e.made && ShownName(e.name) == outcome.file) outcome.fileSize = e.size;
        return outcome;
    }
    if (diff.Empty() && !known_) return std::nullopt;
    Outcome outcome = Outcome::Of(Outcome::Kind::ListingMismatch);
    outcome.listing = std::move(diff);
    return outcome;
}

}  // namespace brimsel
