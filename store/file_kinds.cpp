/*
 * Finds a file's kind by looking up the path's last extension in the kind table; no match gives no
 * kind.
 */
#include "store/file_kinds.h"

#include <algorithm>

namespace brimsel {

std::optional<FileKind> KindOfPath(std::string_view utf8Path) noexcept {
    const std::size_t dot = utf8Path.rfind('.');
    if (dot == std::string_view::npos) return std::nullopt;
    const std::string_view extension = utf8Path.substr(dot);
    // A dot in a folder's name gives the file no extension.
    if (extension.find_first_of("\\:/") != std::string_view::npos) return std::nullopt;
    // Folds ASCII letters only, leaving other UTF-8 bytes alone; the table's side is not folded,
    // so its extensions must be lower case, dot included.
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    for (const FileKindRow& row : kFileKinds)
        if (std::equal(extension.begin(), extension.end(), row.extension.begin(), row.extension.end(),
                       [&](char a, char b) { return lower(a) == b; }))
            return row.kind;
    return std::nullopt;
}

}  // namespace brimsel
