# The window library's side of the program: modal windows behind one seam, the message
# boxes and file dialogs of IDialogs, and the per-user settings store.
target_sources(brimsel_platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/modal_seam.h
  ${CMAKE_CURRENT_LIST_DIR}/modal_seam.cpp
  ${CMAKE_CURRENT_LIST_DIR}/qt_dialogs.h
  ${CMAKE_CURRENT_LIST_DIR}/qt_dialogs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/settings_store.h
  ${CMAKE_CURRENT_LIST_DIR}/settings_store.cpp
  ${CMAKE_CURRENT_LIST_DIR}/settings_values.h
  ${CMAKE_CURRENT_LIST_DIR}/settings_values.cpp
)
target_link_libraries(brimsel_platform PUBLIC Qt6::Widgets)
