// The cut-write texts in one place: what the status line says a cut write left, and what
// the questions asked before cutting one say it would leave.
#include "link/cut_write_text.h"

#include "formatted.h"

namespace brimsel {

namespace {

// A file's name in quotes, as every text names a file.
std::string FileName(const std::string& name) { return "\"" + name + "\""; }

// What stopping now leaves of the write itself.
std::string CutWriteWarning(const RunningWrite& write) {
    const CutWrite& cut = write.cut;
    switch (cut.what) {
        case CutWrite::What::Upload: {
            // The device pads a name to an even length; the padding is not the technician's.
            std::string name = cut.name;
            if (!name.empty() && name.back() == ' ') name.pop_back();
            // Until the device acknowledges the create it may not hold the file at all.
            const char* const left = cut.created ? " останется в устройстве неполным" : " может остаться в устройстве неполным";
            std::string text = "Идет запись файла " + FileName(name) + ": файл";
            if (cut.number > 0) return text + " № " + std::to_string(cut.number) + left + "!";
            return text + left + ", найдите его в списке файлов!";
        }
        case CutWrite::What::Image:
            return cut.stage == CutWrite::Stage::Programming
                       ? "Идет запись основной программы: в пульте останется неполная программа!"
                       : "Идет верификация основной программы: программа останется непроверенной!";
        case CutWrite::What::None: break;
    }
    return write.erasing ? cut_write_text::kErasing : cut_write_text::kNotFinished;
}

// The uploads that would never begin, on a line of their own: "A", "A и B", "A, B и C".
std::string NotStartedLine(const std::vector<std::string>& names) {
    if (names.empty()) return {};
    std::string text = names.size() == 1 ? "\n\rФайл " : "\n\rФайлы ";
    for (std::size_t i = 0; i < names.size(); ++i)
        text += (i == 0 ? "" : i + 1 == names.size() ? " и " : ", ") + FileName(names[i]);
    return text + (names.size() == 1 ? " не будет записан." : " не будут записаны.");
}

}  // namespace

std::string CutText(const CutWrite& cut) {
    switch (cut.what) {
        case CutWrite::What::None: return {};
        case CutWrite::What::Upload:
            // Without a number the technician finds the file in the listing by its name: a
            // number guessed could name a good file.
            if (cut.created) {
                // A chunk on the line when it stopped may have been written, unconfirmed.
                const std::string done =
                    cut.bytesSent > cut.bytesDone
                        ? detail::Formatted(" записан, возможно, не полностью (подтверждено %zu из %zu байт, отправлено %zu): ",
                                 cut.bytesDone, cut.bytesTotal, cut.bytesSent)
                        : detail::Formatted(" записан не полностью (%zu из %zu байт): ", cut.bytesDone, cut.bytesTotal);
                if (cut.number > 0) return " Файл " + FileName(cut.name) + done + detail::Formatted("удалите файл № %d.", cut.number);
                return " Файл " + FileName(cut.name) + done + "найдите его в списке файлов и удалите.";
            }
            if (cut.number > 0)
                return " Файл " + FileName(cut.name) +
                       detail::Formatted(" может остаться в устройстве неполным: проверьте файл № %d.", cut.number);
            return " Файл " + FileName(cut.name) +
                   " может остаться в устройстве неполным: проверьте список файлов и удалите его, если он там есть.";
        case CutWrite::What::Image:
            if (cut.stage == CutWrite::Stage::Programming)
                return detail::Formatted(" В пульте неполная программа (программирование, адрес %Xh, записано %zu из %zu байт): "
                              "запишите ее заново перед перезапуском пульта.",
                              static_cast<unsigned>(cut.address), cut.bytesDone, cut.bytesTotal);
            return detail::Formatted(" Программа записана, но не проверена (верификация, адрес %Xh): "
                          "запишите ее заново перед перезапуском пульта.",
                          static_cast<unsigned>(cut.address));
    }
    return {};
}

std::string RunningWriteText(const RunningWrite& write) {
    return CutWriteWarning(write) + NotStartedLine(write.notStarted);
}

}  // namespace brimsel
