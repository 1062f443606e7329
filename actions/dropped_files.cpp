/*
 * Sorts a drop onto one of two paths. An image among the items leads to WriteImageFile, and only
 * if it came alone and the question was answered yes. Otherwise the items are split into paths to
 * upload and ready-made refusal lines, and UploadFiles shows those lines together with its own.
 */
#include "actions/dropped_files.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <string>
#include <vector>

#include "window_words/filled_text.h"
#include "window_words/warning_caption.h"

namespace brimsel {

bool IsImageName(const std::string& path) {
    static constexpr char kSuffix[] = ".fwb";
    constexpr std::size_t n = sizeof kSuffix - 1;
    // Keeps path.end() - n inside the string: n is 5 - 1 = 4 without the terminating zero, and
    // "a.c" has only 3 characters.
    if (path.size() < n) return false;
    return std::equal(path.end() - n, path.end(), kSuffix, [](char c, char lower) {
        // A UTF-8 byte above 0x7F may be negative as a plain char, which tolower does not accept.
        // Only the path's side is lowered, so kSuffix must stay in lower case.
        return std::tolower(static_cast<unsigned char>(c)) == lower;
    });
}

void AddDropped(IDialogs& dialogs, FileStore& store, FirmwareWriter& firmware, const std::vector<DroppedItem>& items,
                Language language) {
    using namespace action_words;
    const char* const caption = kWarningCaption.In(language);
    // A folder named like an image is no image; it goes on to the refusals.
    const auto image = [](const DroppedItem& item) { return item.kind == DroppedItem::Kind::File && IsImageName(item.path); };
    if (std::any_of(items.begin(), items.end(), image)) {
        // Writing an image erases the device: it is never one of several things done at
        // once, so a stray image in a drop of plans cannot go unnoticed.
        if (items.size() > 1) {
            dialogs.ShowWarning(caption, kOneImageAlone.In(language));
            return;
        }
        if (!dialogs.AskWarningYesNo(caption, kWriteImageQuestion.In(language))) return;
        // Exactly one item is left here, so the front is the image found above.
        WriteImageFile(dialogs, firmware, items.front().path, language);
        return;
    }
    std::vector<std::string> files;
    std::vector<std::string> refused;
    for (const DroppedItem& item : items) {
        switch (item.kind) {
        case DroppedItem::Kind::File:
            files.push_back(item.path);
            break;
        case DroppedItem::Kind::Folder:
            refused.push_back(Filled(kFolderDropped.In(language), item.path));
            break;
        case DroppedItem::Kind::NotLocal:
            refused.push_back(Filled(kNotLocalDropped.In(language), item.path));
            break;
        }
    }
    // Called even when no file is left, since the refusals still need their box.
    UploadFiles(dialogs, store, files, refused, language);
}

}  // namespace brimsel
