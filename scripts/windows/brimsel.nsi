; The Windows installer: brimsel.exe and brimsel-cli.exe into Program Files with the Qt DLLs
; and plugins they use and the third-party notices (licenses\), a Start menu entry for the
; window, an uninstaller Windows lists under Apps & features, and on request
; brimsel-cli's folder on the machine's PATH. The user's settings (the registry key
; HKCU\Software\Tarvelon\Brimsel) are never touched, by installing or by removing.
;
;   makensis -DVERSION=0.1 -DSOURCE=build-windows/deploy -DFILES=build-windows/deploy.nsh \
;            -DOUTFILE=Brimsel-0.1-setup.exe [-DICON=shell/resources/brimsel.ico] brimsel.nsi
;
; SOURCE is the folder scripts/windows/deploy.sh lays out, FILES the list of its files that
; it writes beside: exactly those are installed, and removed again.
;
; Silent: setup.exe /S [/ADDTOPATH] [/D=C:\Other\Folder]; uninstall.exe /S.

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma

!include "MUI2.nsh"
!include "FileFunc.nsh"
!include "StrFunc.nsh"
!include "${FILES}"
${StrStr}
${UnStrRep}

!define PRODUCT "Brimsel"
!define PUBLISHER "Tarvelon"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Brimsel"
!define ENVIRONMENT_KEY "SYSTEM\CurrentControlSet\Control\Session Manager\Environment"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${PRODUCT}"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
RequestExecutionLevel admin
BrandingText "${PRODUCT} ${VERSION}"

!ifdef ICON
  !define MUI_ICON "${ICON}"
  !define MUI_UNICON "${ICON}"
!endif
!define MUI_FINISHPAGE_RUN "$INSTDIR\brimsel.exe"
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Russian"
!insertmacro MUI_LANGUAGE "English"

Section "Brimsel" SecProgram
  SectionIn RO
  SetShellVarContext all
  SetOutPath "$INSTDIR"
  !insertmacro InstallFiles
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\brimsel.exe"

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\brimsel.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

; brimsel-cli from any command prompt: the install folder appended to the machine's PATH.
; A PATH too long for the installer's strings is left as it is rather than cut short.
Section /o "brimsel-cli on the PATH" SecPath
  ReadRegStr $0 HKLM "${ENVIRONMENT_KEY}" "Path"
  ${StrStr} $1 "$0;" "$INSTDIR;"
  StrCmp $1 "" 0 path_done
  StrLen $1 "$0"
  IntCmp $1 ${NSIS_MAX_STRLEN} path_too_long 0 path_too_long
  IntOp $1 $1 + 300
  IntCmp $1 ${NSIS_MAX_STRLEN} 0 0 path_too_long
  StrCmp $0 "" 0 +3
  StrCpy $0 "$INSTDIR"
  Goto +2
  StrCpy $0 "$0;$INSTDIR"
  WriteRegExpandStr HKLM "${ENVIRONMENT_KEY}" "Path" "$0"
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "AddedToPath" 1
  SendMessage ${HWND_BROADCAST} ${WM_WININICHANGE} 0 "STR:Environment" /TIMEOUT=2000
  Goto path_done
path_too_long:
  DetailPrint "PATH is too long to change here: add $INSTDIR to it by hand."
path_done:
SectionEnd

LangString DESC_Program ${LANG_RUSSIAN} "Окно и brimsel-cli с библиотеками Qt, пункт в меню «Пуск»."
LangString DESC_Program ${LANG_ENGLISH} "The window and brimsel-cli with the Qt libraries, a Start menu entry."
LangString DESC_Path ${LANG_RUSSIAN} "Папка программы в PATH: brimsel-cli из любой командной строки."
LangString DESC_Path ${LANG_ENGLISH} "The program's folder on the PATH: brimsel-cli from any command prompt."
!insertmacro MUI_FUNCTION_DESCRIPTION_BEGIN
  !insertmacro MUI_DESCRIPTION_TEXT ${SecProgram} $(DESC_Program)
  !insertmacro MUI_DESCRIPTION_TEXT ${SecPath} $(DESC_Path)
!insertmacro MUI_FUNCTION_DESCRIPTION_END

Function .onInit
  SetRegView 64
  ; /ADDTOPATH selects the PATH entry, for silent installs.
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/ADDTOPATH" $1
  IfErrors +2
  SectionSetFlags ${SecPath} ${SF_SELECTED}
FunctionEnd

Function un.onInit
  SetRegView 64
FunctionEnd

Section "Uninstall"
  SetShellVarContext all
  ReadRegDWORD $0 HKLM "${UNINSTALL_KEY}" "AddedToPath"
  IntCmp $0 1 0 path_kept path_kept
  ReadRegStr $0 HKLM "${ENVIRONMENT_KEY}" "Path"
  ${UnStrRep} $1 "$0;" "$INSTDIR;" ""
  StrCpy $2 $1 -1
  StrCmp $2 $0 path_kept
  WriteRegExpandStr HKLM "${ENVIRONMENT_KEY}" "Path" "$2"
  SendMessage ${HWND_BROADCAST} ${WM_WININICHANGE} 0 "STR:Environment" /TIMEOUT=2000
path_kept:
  Delete "$SMPROGRAMS\${PRODUCT}.lnk"
  !insertmacro RemoveFiles
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
