/*
 * Maps a file type code to Russian text, falling back to the code in hex.
 */
#include <cstdio>

#include "store/file_store.h"

namespace brimsel {

std::string FileTypeName(std::uint16_t code) {
    switch (code) {
        case ftYearPlan: return "Годовой план орбиса-5 \"ВЕЛНОРА\"";
        case ftIntersection: return "Организация перекрестка ВИРТ-6";
        case ftProgram: return "Программа";
        default: break;
    }
    // At most 36 bytes in UTF-8: 30 of prefix, four hex digits, the h and the terminator.
    char text[48];
    std::snprintf(text, sizeof text, "Неизвестный тип %Xh", static_cast<unsigned>(code));
    return text;
}

}  // namespace brimsel
