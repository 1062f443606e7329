// The cut-write texts in one place: what the status line says a cut write left, and what
// the questions asked before cutting one say it would leave.
#include "window_words/cut_write_words.h"

#include "printed.h"

namespace brimsel {

namespace {

using words::Printed;
using words::Quoted;

// What stopping now leaves of the write itself.
std::string CutWriteWarningRussian(const RunningWrite& write) {
    const CutWrite& cut = write.cut;
    // Each kind of cut write returns from its own case; only None breaks out, to the wording for
    // an erase or for an operation with nothing more exact to say.
    switch (cut.what) {
        case CutWrite::What::Upload: {
            // Until the device acknowledges the create it may not hold the file at all.
            const char* const left = cut.created ? " останется в устройстве неполным" : " может остаться в устройстве неполным";
            std::string text = "Идет запись файла " + Quoted(cut.name) + ": файл";
            // A number above zero is the only one quoted. Otherwise the text sends the technician
            // to the list of files.
            if (cut.number > 0) return text + " № " + std::to_string(cut.number) + left + "!";
            return text + left + ", найдите его в списке файлов!";
        }
        case CutWrite::What::Image:
            // A stage other than Programming is worded as verification: the program is then
            // described as unchecked, not as incomplete.
            return cut.stage == CutWrite::Stage::Programming
                       ? "Идет запись основной программы: в пульте останется неполная программа!"
                       : "Идет верификация основной программы: программа останется непроверенной!";
        case CutWrite::What::None: break;
    }
    return write.erasing ? "Идет удаление всех файлов устройства!" : "Операция не завершена!";
}

// Keeps the same branches as the Russian text, so a new case or condition has to go into both.
std::string CutWriteWarningEnglish(const RunningWrite& write) {
    const CutWrite& cut = write.cut;
    switch (cut.what) {
        case CutWrite::What::Upload: {
            const char* const left = cut.created ? " will stay in the device incomplete" : " may stay in the device incomplete";
            std::string text = "Writing the file " + Quoted(cut.name) + ": the file";
            // The ending starts with a space and has no closing mark, so it fits after the number
            // or straight after the words: number 7 gives "the file no. 7 will stay in the device
            // incomplete!"
            if (cut.number > 0) return text + " no. " + std::to_string(cut.number) + left + "!";
            return text + left + "; find it in the list of files!";
        }
        case CutWrite::What::Image:
            return cut.stage == CutWrite::Stage::Programming
                       ? "Writing the main program: the console will hold an incomplete program!"
                       : "Verifying the main program: the program will stay unchecked!";
        case CutWrite::What::None: break;
    }
    return write.erasing ? "Erasing all files of the device!" : "The operation has not finished!";
}

// The uploads that would never begin, on a line of their own.
std::string NotStartedLine(const std::vector<std::string>& names, Language language) {
    // The line break belongs to this text, so with no names the warning gets no empty line after
    // it.
    if (names.empty()) return {};
    const bool english = language == Language::English;
    std::string text = "\n\r";
    text += english ? (names.size() == 1 ? "The file " : "The files ") : (names.size() == 1 ? "Файл " : "Файлы ");
    // The first name is tested for before the last, so a single name gets no joining word. Three
    // names read "A", "B" and "C" in English, and two are joined by the word alone.
    for (std::size_t i = 0; i < names.size(); ++i)
        text += (i == 0 ? "" : i + 1 == names.size() ? (english ? " and " : " и ") : ", ") + Quoted(names[i]);
    if (english) return text + " will not be written.";
    return text + (names.size() == 1 ? " не будет записан." : " не будут записаны.");
}

// Without a number the technician finds the file in the listing by its name: a number
// guessed could name a good file. A chunk on the line when it stopped may have been
// written, unconfirmed.
std::string CutUploadRussian(const CutWrite& cut) {
    const std::string file = " Файл " + Quoted(cut.name);
    if (cut.created) {
        const std::string done =
            cut.bytesSent > cut.bytesDone
                ? Printed(" записан, возможно, не полностью (подтверждено %zu из %zu байт, отправлено %zu): ", cut.bytesDone,
                          cut.bytesTotal, cut.bytesSent)
                : Printed(" записан не полностью (%zu из %zu байт): ", cut.bytesDone, cut.bytesTotal);
        // Deleting is advised outright only here, where the create was acknowledged and the number
        // is known, so the file meant is certain.
        if (cut.number > 0) return file + done + Printed("удалите файл № %d.", cut.number);
        return file + done + "найдите его в списке файлов и удалите.";
    }
    // With the create unacknowledged the file may not exist, so no byte counts are given and the
    // technician is told to check before deleting.
    if (cut.number > 0) return file + Printed(" может остаться в устройстве неполным: проверьте файл № %d.", cut.number);
    return file + " может остаться в устройстве неполным: проверьте список файлов и удалите его, если он там есть.";
}

// The leading space lets this sentence follow another on the same status line; the Russian text
// and the image texts begin the same way.
std::string CutUploadEnglish(const CutWrite& cut) {
    const std::string file = " The file " + Quoted(cut.name);
    if (cut.created) {
        // More bytes sent than confirmed means a chunk was still unanswered, so the wording turns
        // to "may be" and gives both counts. With 512 confirmed and 640 sent of 1000 it says "512
        // of 1000 bytes confirmed, 640 sent"; with 512 for both it says "is written incompletely
        // (512 of 1000 bytes)".
        const std::string done =
            cut.bytesSent > cut.bytesDone
                ? Printed(" may be written incompletely (%zu of %zu bytes confirmed, %zu sent): ", cut.bytesDone,
                          cut.bytesTotal, cut.bytesSent)
                : Printed(" is written incompletely (%zu of %zu bytes): ", cut.bytesDone, cut.bytesTotal);
        if (cut.number > 0) return file + done + Printed("delete file no. %d.", cut.number);
        return file + done + "find it in the list of files and delete it.";
    }
    if (cut.number > 0) return file + Printed(" may stay in the device incomplete: check file no. %d.", cut.number);
    return file + " may stay in the device incomplete: check the list of files and delete it if it is there.";
}

std::string CutImage(const CutWrite& cut, Language language) {
    // Whatever is not English takes the Russian words here and in NotStartedLine, so a further
    // language would need its own branch in both.
    const bool english = language == Language::English;
    // The %X format takes an unsigned int, so the address is converted to exactly that type; 32768
    // is shown as 8000h.
    const auto address = static_cast<unsigned>(cut.address);
    if (cut.stage == CutWrite::Stage::Programming)
        return english ? Printed(" The console holds an incomplete program (programming, address %Xh, %zu of %zu bytes "
                                 "written): write it again before restarting the console.",
                                 address, cut.bytesDone, cut.bytesTotal)
                       : Printed(" В пульте неполная программа (программирование, адрес %Xh, записано %zu из %zu байт): "
                                 "запишите ее заново перед перезапуском пульта.",
                                 address, cut.bytesDone, cut.bytesTotal);
    return english ? Printed(" The program is written but not checked (verifying, address %Xh): write it again before "
                             "restarting the console.",
                             address)
                   : Printed(" Программа записана, но не проверена (верификация, адрес %Xh): "
                             "запишите ее заново перед перезапуском пульта.",
                             address);
}

}  // namespace

// A write that left nothing behind gives an empty text, so the result can be appended without
// asking first.
std::string CutText(const CutWrite& cut, Language language) {
    switch (cut.what) {
        case CutWrite::What::None: return {};
        case CutWrite::What::Upload:
            switch (language) {
                case Language::Russian: return CutUploadRussian(cut);
                case Language::English: return CutUploadEnglish(cut);
            }
            // Reached only by a language with no case above, which gets no text at all.
            return {};
        case CutWrite::What::Image: return CutImage(cut, language);
    }
    return {};
}

std::string RunningWriteText(const RunningWrite& write, Language language) {
    std::string warning;
    switch (language) {
        case Language::Russian: warning = CutWriteWarningRussian(write); break;
        case Language::English: warning = CutWriteWarningEnglish(write); break;
    }
    // The warning about the running write comes first and the uploads still waiting follow on
    // their own line, whatever the running write is, an erase included.
    return warning + NotStartedLine(write.notStarted, language);
}

}  // namespace brimsel
