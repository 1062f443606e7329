#pragma once
// The technician's actions that need a question answered or a file read before the core
// can be handed data: adding a file, erasing the device, writing a main program image.
// The questions go through IDialogs and the file is read here, so the file store and the
// firmware writer only ever see bytes. Plain C++: the window calls these with its Qt
// dialogs, the tests with scripted ones. Every question, filter and box is in `language`
// (the words are window_words/action_words.h).
#include <string>
#include <vector>

#include "firmware/firmware_writer.h"
#include "platform/dialogs/dialogs.h"
#include "store/file_store.h"
#include "window_words/action_words.h"
#include "window_words/language.h"

namespace brimsel {

namespace action_text {
// The Russian questions (action_words), by which the tests that answer the window's boxes
// tell them from the others.
inline constexpr const char* kEraseAllQuestion = action_words::kEraseAllQuestion.In(Language::Russian);
inline constexpr const char* kWriteImageQuestion = action_words::kWriteImageQuestion.In(Language::Russian);
}  // namespace action_text

// Asks for files of the known kinds, one or several at once, and uploads them as
// UploadFiles does; a cancelled choice does nothing. `folder` (UTF-8; may be null) is
// where the dialog opens, and becomes the folder of the first file chosen.
void AddFile(IDialogs& dialogs, FileStore& store, std::string* folder = nullptr, Language language = Language::Russian);
// Reads the file and hands it to the store; a file that cannot be read, changed while it
// was read, or is empty goes to the error box, naming it, and nothing is queued. So does a
// name the device cannot hold (a character outside code page 1251 would be stored as '?');
// a name the device keeps only cut, or a path it keeps only by its last part, is stored
// after the technician agrees to the name shown.
void UploadFile(IDialogs& dialogs, FileStore& store, const std::string& path, Language language = Language::Russian);
// Uploads each file in the order given, as UploadFile does: its error box and its question
// are its own, and a cut name answered No skips that file alone. A file the store refuses
// (bad format, no room, counting the uploads queued before it) does not stop the rest;
// once all have gone, the refused are named in one warning box, after `refusedBefore`
// (lines of things refused before any upload). A single file keeps its refusal on the
// status line alone. A port that does not open ends the batch: nothing more could go.
void UploadFiles(IDialogs& dialogs, FileStore& store, const std::vector<std::string>& paths,
                 const std::vector<std::string>& refusedBefore = {}, Language language = Language::Russian);

// Erases every file after the technician confirms.
void EraseAll(IDialogs& dialogs, FileStore& store, Language language = Language::Russian);

// Confirms, asks for the image file and queues it. `folder` as AddFile's, for its own dialog.
void WriteImage(IDialogs& dialogs, FirmwareWriter& firmware, std::string* folder = nullptr,
                Language language = Language::Russian);
// Reads the image and hands it to the writer; a file that cannot be read goes to the
// error box, naming it, and nothing is queued.
void WriteImageFile(IDialogs& dialogs, FirmwareWriter& firmware, const std::string& path,
                    Language language = Language::Russian);

}  // namespace brimsel
