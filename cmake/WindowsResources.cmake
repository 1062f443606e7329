# brimsel_windows_resources(TARGET): on Windows, the program's icon and its manifest (which
# declares it long-path aware, so that with long paths enabled for the machine Qt and the
# dialogs take paths over 260 characters). MSVC takes the manifest as a source of its own;
# MinGW takes it as a resource.
function(brimsel_windows_resources target)
  if(NOT WIN32)
    return()
  endif()
  set(manifest ${PROJECT_SOURCE_DIR}/shell/brimsel.manifest)
  set(icon ${PROJECT_SOURCE_DIR}/shell/resources/brimsel.ico)
  if(MSVC)
    target_sources(${target} PRIVATE ${manifest})
    set(BRIMSEL_RC_MANIFEST "")
  else()
    set(BRIMSEL_RC_MANIFEST "CREATEPROCESS_MANIFEST_RESOURCE_ID RT_MANIFEST \"${manifest}\"")
  endif()
  set(BRIMSEL_RC_ICON "")
  if(EXISTS ${icon})
    set(BRIMSEL_RC_ICON "program ICON \"${icon}\"")
  endif()
  configure_file(${PROJECT_SOURCE_DIR}/cmake/windows_program.rc.in
    ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc @ONLY)
  target_sources(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc)
endfunction()
