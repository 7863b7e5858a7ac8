; The QZ Mouse installer: a per-user install that needs no administrator rights.
;
;   makensis -DQZ_VERSION=1.1.0 -DQZ_EXE=<qzmouse.exe> -DQZ_SAMPLE=<language.ini.sample>
;            -DQZ_OUTFILE=<qzmouse-setup-1.1.0.exe> qzmouse.nsi
;
; Silent use: "qzmouse-setup-1.1.0.exe /S [/D=<folder>]" installs every component;
; "uninstall.exe /S" removes the program and keeps the settings.

!ifndef QZ_VERSION | QZ_EXE | QZ_SAMPLE | QZ_OUTFILE
  !error "define QZ_VERSION, QZ_EXE, QZ_SAMPLE and QZ_OUTFILE (see the head of this file)"
!endif
!ifndef QZ_ICON
  !define QZ_ICON "${__FILEDIR__}/../assets/qzmouse.ico"
!endif

Unicode true
; The program is x86_64 only: so is its installer, which spares it the 32-bit views of the
; registry and the file system.
Target amd64-unicode
RequestExecutionLevel user
ManifestDPIAware true
SetCompressor /SOLID lzma

!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include Sections.nsh

!define PRODUCT "QZ Mouse"
!define EXE "qzmouse.exe"
!define SAMPLE "language.ini.sample"
; The language file the program reads: the user's own copy of the sample, renamed.
!define LANGUAGE_FILE "language.ini"
!define UNINSTALLER "uninstall.exe"
!define SETTINGS_KEY "SOFTWARE\QZ Mouse"
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\QZ Mouse"
!define SHORTCUT "$SMPROGRAMS\QZ Mouse.lnk"
!define TH32CS_SNAPPROCESS 2
!define PROCESSENTRY32W_SIZE 568 ; x64 layout, see FindInstance

Name "${PRODUCT}"
OutFile "${QZ_OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\QZ Mouse"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${PRODUCT} ${QZ_VERSION}"
ShowInstDetails nevershow
ShowUninstDetails nevershow

VIProductVersion "${QZ_VERSION}.0"
VIFileVersion "${QZ_VERSION}.0"
VIAddVersionKey /LANG=1033 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${QZ_VERSION}"
VIAddVersionKey /LANG=1033 "FileVersion" "${QZ_VERSION}"
VIAddVersionKey /LANG=1033 "FileDescription" "${PRODUCT} Setup"
VIAddVersionKey /LANG=1033 "LegalCopyright" ""

Var WasRunning ; 1 when the installer ended a running copy, which it starts again at the end

; ---------------------------------------------------------------------------------------------
; Pages

!define MUI_ICON "${QZ_ICON}"
!define MUI_UNICON "${QZ_ICON}"
!define MUI_COMPONENTSPAGE_SMALLDESC
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN "$INSTDIR\${EXE}"
!define MUI_FINISHPAGE_RUN_TEXT "Start ${PRODUCT} now"
!define MUI_PAGE_CUSTOMFUNCTION_SHOW FinishPageShow
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "English"

; ---------------------------------------------------------------------------------------------
; The running copy. The program runs once per logon session; a second start with "/close" asks
; the running one to exit. Windows keeps a running program's file locked, so both the installer
; and the uninstaller end it and wait, bounded, until its process has gone.

!macro QZ_INSTANCE_FUNCTIONS UN
  ; $0 := 1 when a qzmouse.exe process of this logon session runs, else 0.
  Function ${UN}FindInstance
    Push $1
    Push $2
    Push $3
    Push $4
    Push $5
    Push $6
    Push $7
    StrCpy $0 0
    System::Call 'kernel32::GetCurrentProcessId() i .r5'
    System::Call 'kernel32::ProcessIdToSessionId(i r5, *i .r6)'
    System::Call 'kernel32::CreateToolhelp32Snapshot(i ${TH32CS_SNAPPROCESS}, i 0) p .r1'
    ${If} $1 P<> -1
      System::Alloc ${PROCESSENTRY32W_SIZE}
      Pop $2
      ; PROCESSENTRY32W on x64: dwSize, cntUsage, th32ProcessID, 4 bytes of padding,
      ; th32DefaultHeapID (pointer-sized), th32ModuleID, cntThreads, th32ParentProcessID,
      ; pcPriClassBase, dwFlags, szExeFile[260].
      System::Call '*$2(i ${PROCESSENTRY32W_SIZE})'
      System::Call 'kernel32::Process32FirstW(p r1, p r2) i .r3'
      ${DoWhile} $3 <> 0
        System::Call '*$2(i, i, i .r4, i, p, i, i, i, i, i, &w260 .r7)'
        ${If} $7 == "${EXE}" ; case-insensitive, like the file system
          System::Call 'kernel32::ProcessIdToSessionId(i r4, *i .r5) i .r3'
          ${If} $3 <> 0
          ${AndIf} $5 = $6
            StrCpy $0 1
          ${EndIf}
        ${EndIf}
        System::Call 'kernel32::Process32NextW(p r1, p r2) i .r3'
      ${Loop}
      System::Free $2
      System::Call 'kernel32::CloseHandle(p r1)'
    ${EndIf}
    Pop $7
    Pop $6
    Pop $5
    Pop $4
    Pop $3
    Pop $2
    Pop $1
  FunctionEnd

  ; Ends the running copy with "<closer> /close", repeated a few times because a copy that is
  ; still starting has not begun to listen yet, and then asks the user to exit it by hand.
  ; Stack in: the program that sends "/close" (empty: none). $0 := "none" when no copy ran,
  ; "ended" when it ran and has gone, "running" when the user gave up on it.
  Function ${UN}EndRunningInstance
    Exch $1 ; the closer
    Push $2
    Push $3
    Push $4
    Call ${UN}FindInstance
    StrCpy $4 $0 ; 1 while a copy runs
    ${If} $4 = 0
      StrCpy $0 "none"
    ${Else}
      ${Do}
        ${For} $2 1 5
          ${If} $1 != ""
            ExecWait '"$1" /close'
          ${EndIf}
          ${For} $3 1 20
            Sleep 150
            Call ${UN}FindInstance
            StrCpy $4 $0
            ${IfThen} $4 = 0 ${|} ${Break} ${|}
          ${Next}
          ${IfThen} $4 = 0 ${|} ${Break} ${|}
        ${Next}
        ${IfThen} $4 = 0 ${|} ${Break} ${|}
        MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION \
          "${PRODUCT} is still running. Exit it from its icon in the notification area, then choose Retry." \
          /SD IDCANCEL IDRETRY retry
        ${Break}
        retry:
      ${Loop}
      ${If} $4 = 0
        StrCpy $0 "ended"
      ${Else}
        StrCpy $0 "running"
      ${EndIf}
    ${EndIf}
    Pop $4
    Pop $3
    Pop $2
    Pop $1
  FunctionEnd
!macroend
!insertmacro QZ_INSTANCE_FUNCTIONS ""
!insertmacro QZ_INSTANCE_FUNCTIONS "un."

; ---------------------------------------------------------------------------------------------
; Install

Section "${PRODUCT} (required)" SecProgram
  SectionIn RO
  ; An older copy closes itself; when none is installed here (it runs from elsewhere), the copy
  ; being installed sends the request.
  ${If} ${FileExists} "$INSTDIR\${EXE}"
    Push "$INSTDIR\${EXE}"
  ${Else}
    InitPluginsDir
    File "/oname=$PLUGINSDIR\${EXE}" "${QZ_EXE}"
    Push "$PLUGINSDIR\${EXE}"
  ${EndIf}
  Call EndRunningInstance
  ${If} $0 == "running"
    SetErrorLevel 2
    Abort "${PRODUCT} is still running; nothing was changed."
  ${EndIf}
  ${IfThen} $0 == "ended" ${|} StrCpy $WasRunning 1 ${|}

  ; An earlier install in another folder goes; the user's language file moves with the program.
  ReadRegStr $1 HKCU "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $1 != ""
  ${AndIf} $1 != $INSTDIR
  ${AndIf} ${FileExists} "$1\${EXE}"
    CreateDirectory "$INSTDIR"
    ${IfNot} ${FileExists} "$INSTDIR\${LANGUAGE_FILE}"
      Rename "$1\${LANGUAGE_FILE}" "$INSTDIR\${LANGUAGE_FILE}"
    ${EndIf}
    Delete "$1\${EXE}"
    Delete "$1\${SAMPLE}"
    Delete "$1\${UNINSTALLER}"
    RMDir "$1"
  ${EndIf}

  SetOutPath "$INSTDIR"
  SetOverwrite on
  File "/oname=${EXE}" "${QZ_EXE}"
  File "/oname=${SAMPLE}" "${QZ_SAMPLE}"
  WriteUninstaller "$INSTDIR\${UNINSTALLER}"

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${QZ_VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${EXE},0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $2 $3 $4
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $2
SectionEnd

Section "Start menu shortcut" SecShortcut
  CreateShortCut "${SHORTCUT}" "$INSTDIR\${EXE}" "" "$INSTDIR\${EXE}" 0
SectionEnd

Section "Start at logon" SecRun
  WriteRegStr HKCU "${RUN_KEY}" "${PRODUCT}" '"$INSTDIR\${EXE}" /hide'
SectionEnd

; Runs last: a component left out now is removed if an earlier install had it, and a copy that
; was running before the install runs again, the new one.
Section "-Finish"
  ${IfNot} ${SectionIsSelected} ${SecShortcut}
    Delete "${SHORTCUT}"
  ${EndIf}
  ${IfNot} ${SectionIsSelected} ${SecRun}
    DeleteRegValue HKCU "${RUN_KEY}" "${PRODUCT}"
  ${EndIf}
  ${If} $WasRunning = 1
    Exec '"$INSTDIR\${EXE}" /hide'
  ${EndIf}
SectionEnd

!insertmacro MUI_FUNCTION_DESCRIPTION_BEGIN
  !insertmacro MUI_DESCRIPTION_TEXT ${SecProgram} "The program and a sample language file."
  !insertmacro MUI_DESCRIPTION_TEXT ${SecShortcut} "A shortcut in the Start menu."
  !insertmacro MUI_DESCRIPTION_TEXT ${SecRun} \
    "Start ${PRODUCT} in the notification area whenever you log on."
!insertmacro MUI_FUNCTION_DESCRIPTION_END

Function .onInit
  StrCpy $WasRunning 0
  ; An upgrade keeps the components the user chose before.
  ReadRegStr $0 HKCU "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $0 != ""
    ${IfNot} ${FileExists} "${SHORTCUT}"
      !insertmacro UnselectSection ${SecShortcut}
    ${EndIf}
    ClearErrors
    ReadRegStr $1 HKCU "${RUN_KEY}" "${PRODUCT}"
    ${If} ${Errors}
      !insertmacro UnselectSection ${SecRun}
    ${EndIf}
  ${EndIf}
FunctionEnd

; The installer has already started the program again: no second offer to start it.
Function FinishPageShow
  ${If} $WasRunning = 1
    SendMessage $mui.FinishPage.Run ${BM_SETCHECK} ${BST_UNCHECKED} 0
    ShowWindow $mui.FinishPage.Run ${SW_HIDE}
  ${EndIf}
FunctionEnd

; ---------------------------------------------------------------------------------------------
; Uninstall

Section "Uninstall"
  ${If} ${FileExists} "$INSTDIR\${EXE}"
    Push "$INSTDIR\${EXE}"
  ${Else}
    Push ""
  ${EndIf}
  Call un.EndRunningInstance
  ${If} $0 == "running"
    SetErrorLevel 2
    Abort "${PRODUCT} is still running; nothing was removed."
  ${EndIf}

  ; Only the files the installer put here, and the user's language file: never the whole folder,
  ; which the user may have chosen to share with other files.
  Delete "$INSTDIR\${EXE}"
  Delete "$INSTDIR\${SAMPLE}"
  Delete "$INSTDIR\${LANGUAGE_FILE}"
  Delete "$INSTDIR\${UNINSTALLER}"
  RMDir "$INSTDIR"

  Delete "${SHORTCUT}"
  DeleteRegValue HKCU "${RUN_KEY}" "${PRODUCT}"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"

  ; Asked last: a program start, "/close" included, creates the settings key again.
  MessageBox MB_YESNO|MB_ICONQUESTION|MB_DEFBUTTON2 \
    "Remove your ${PRODUCT} settings (the buttons' functions) as well?" /SD IDNO IDNO keep_settings
  DeleteRegKey HKCU "${SETTINGS_KEY}"
  keep_settings:
SectionEnd
