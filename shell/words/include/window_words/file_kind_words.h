#pragma once
// What the window calls each kind of file in the add dialog's filters: one row a kind, in
// kFileKinds' order, so a kind added to the store without its caption does not build.
#include <cstddef>

#include "store/file_kinds.h"
#include "window_words/language.h"

namespace brimsel {

inline constexpr SaidOf<FileKind> kFileKindCaptions[] = {
    {FileKind::Module, {"Зашифрованные модули", "Encrypted modules"}},
    {FileKind::Intersection, {"Организация перекрестка ВИРТ-6", "VIRT-6 intersection organisation"}},
    // The Russian misspelling is the one technicians have always seen in this list.
    {FileKind::IntersectionSlave, {"Органзация перекрестка ВИРТ-6 (ведомый)", "VIRT-6 intersection organisation (slave)"}},
    {FileKind::YearPlan, {"План таймера \"ВЕЛНОРА\"", "Timer plan \"VELNORA\""}},
};
static_assert(std::size(kFileKindCaptions) == kFileKindCount && SaidInOrder(kFileKindCaptions),
              "kFileKindCaptions has a row for every kind, in kFileKinds' order");

// The filters that follow the kinds': every kind at once (the dialog's first choice), and
// any file.
inline constexpr Said kKnownKindsCaption{"Известные типы", "Known types"};
inline constexpr Said kAllFilesCaption{"Все файлы", "All files"};

}  // namespace brimsel
