#pragma once
// The main window's own texts: its title and hints, the queue's caption, and the questions
// and notes it puts to the technician itself. %1, %2 are filled by Filled
// (window_words/filled_text.h).
#include "window_words/language.h"

namespace brimsel::main_window_words {

inline constexpr Said kTitle{"ЛУМ-9. Менеджер файлов", "LUM-9. File manager"};
// Follows the chosen device's name in the title.
inline constexpr Said kTitleAfterDevice{". Менеджер файлов.", ". File manager."};
// The window's own hint, shown by every part of it that has none.
inline constexpr Said kWindowHint{"Записать основную программу", "Write the main program"};
inline constexpr Said kTableHint{"Удаление-двойной клик", "Delete: double click"};
inline constexpr Said kSettingsHint{"Настройки", "Settings"};
inline constexpr Said kRefreshHint{"Обновить информацию", "Refresh"};
inline constexpr Said kEraseAllHint{"Очистить пульт", "Erase the console"};
inline constexpr Said kAddFileHint{"Добавить файл", "Add a file"};
inline constexpr Said kQueueCaption{"Очередь команд:", "Queue:"};
inline constexpr Said kSettingsSaved{"Измененные настройки сохранены", "Changed settings saved"};

// A port the user may not open: %1 the port, then why (one of the two below), then for a
// group the fix and the command that makes it.
inline constexpr Said kNoAccessToPort{"Нет доступа к порту %1: ", "No access to the port %1: "};
// %1 the group.
inline constexpr Said kNotInGroup{"пользователь не входит в группу %1.", "the user is not in the group %1."};
inline constexpr Said kJoinGroup{"Добавьте пользователя в группу и войдите в систему заново:",
                                 "Add the user to the group and log in again:"};
inline constexpr Said kNoRights{"у пользователя нет прав на чтение и запись этого устройства.",
                                "the user has no right to read and write this device."};

// Closing, or opening the settings, while a write runs: asked after what stopping it would
// leave incomplete.
inline constexpr Said kCloseQuestion{"Закрыть программу?", "Close the program?"};
inline constexpr Said kSettingsQuestion{"Прервать операцию и открыть настройки?",
                                        "Stop the operation and open the settings?"};
// Another device's button pressed while a write runs; %1 the device's name.
inline constexpr Said kDeviceQuestion{"Прервать операцию и выбрать устройство \"%1\"?",
                                      "Stop the operation and choose the device \"%1\"?"};
// Escape while an operation runs.
inline constexpr Said kStopQuestion{"Прервать операцию?", "Stop the operation?"};
// Delete on a file's row: %1 its number and %2 its name, as the table shows them.
inline constexpr Said kDeleteQuestion{"Удалить файл № %1 \"%2\"?", "Delete file no. %1 \"%2\"?"};

}  // namespace brimsel::main_window_words
