#pragma once
// Files dragged onto the window from the system's file manager: added as several files
// chosen at once, except a main program image, which is written only alone and only after
// the image button's question. Plain C++: the window hands over what the drop carried.
#include <string>
#include <vector>

#include "actions/technician_actions.h"
#include "firmware/firmware_writer.h"
#include "platform/dialogs/dialogs.h"
#include "store/file_store.h"

namespace brimsel {

struct DroppedItem {
    enum class Kind {
        File,      // anything at a local path that is no folder; reading it tells the rest
        Folder,
        NotLocal,  // an address that names no file on this computer
    };
    std::string path;  // UTF-8, written the way the system writes it; the address itself
                       // for one that is not local
    Kind kind = Kind::File;
};

// A main program image by its name: *.fwb in any case, as Windows names are.
bool IsImageName(const std::string& path);

// What a drop brought, in its order. A single image is written after the image button's
// question (WriteImageFile); an image with anything else, or two, refuses the whole drop
// in a warning box. Otherwise the files go as UploadFiles takes them, and each folder or
// non-local address is named in the same box of refusals.
void AddDropped(IDialogs& dialogs, FileStore& store, FirmwareWriter& firmware, const std::vector<DroppedItem>& items,
                Language language = Language::Russian);

}  // namespace brimsel
