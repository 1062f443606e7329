/*
 * Finds the words for refusals and notices in tables indexed by the enum value itself. The checks
 * beside the tables prove at build time that each row sits at its own key's index, so a lookup
 * needs no search. Commands go through a switch instead, with a general word for the codes it does
 * not name.
 */
#include "outcome_words.h"

namespace brimsel::cli {

namespace {

template <class Key>
struct Words {
    Key key;
    const char* words;
};

template <class Key, std::size_t N>
constexpr bool InOrder(const Words<Key> (&rows)[N]) {
    // Row i must hold the key whose value is i: if the ImageTooBig and ImageEmpty rows changed
    // places, rows[1].key would be 2 and the build would stop.
    for (std::size_t i = 0; i < N; ++i)
        if (static_cast<std::size_t>(rows[i].key) != i || rows[i].words == nullptr) return false;
    return true;
}

constexpr Words<RefusalReason> kRefusals[] = {
    {RefusalReason::NoRoom, "the file is too big for the device's free memory"},
    {RefusalReason::ImageTooBig, "the image is too big"},
    {RefusalReason::ImageEmpty, "the image is empty"},
    {RefusalReason::BadFormat, "the file is not of the form its extension promises"},
};
// The count catches a reason that has no row, which RefusalWords would otherwise read past the end
// of the table; InOrder catches a row in the wrong place.
static_assert(std::size(kRefusals) == kRefusalReasonCount && InOrder(kRefusals));

constexpr Words<Notice::Kind> kNotices[] = {
    {Notice::Kind::AlreadyDeleting, "already being deleted"},
    {Notice::Kind::FileGone, "no longer in the device"},
};
static_assert(std::size(kNotices) == kNoticeKindCount && InOrder(kNotices));

}  // namespace

// The index is not checked at run time, so the reason must be a real enum value.
const char* RefusalWords(RefusalReason reason) noexcept { return kRefusals[static_cast<std::size_t>(reason)].words; }

const char* NoticeWords(Notice::Kind kind) noexcept { return kNotices[static_cast<std::size_t>(kind)].words; }

const char* CommandWords(CommandCode code) noexcept {
    switch (code) {
        case CommandCode::Program: return "program chunk";
        case CommandCode::Verify: return "verify chunk";
        case CommandCode::Directory: return "directory request";
        case CommandCode::DirectoryEntry: return "directory entry request";
        case CommandCode::FreeSpace: return "free memory request";
        case CommandCode::ClearAll: return "erase-all command";
        case CommandCode::DeleteFile: return "delete command";
        case CommandCode::CreateFile: return "create-file command";
        case CommandCode::WriteFileData: return "file data chunk";
        default: return "command";
    }
}

}  // namespace brimsel::cli
