; The Windows installer: Brantovel-Setup-<version>.exe, a 64-bit NSIS program.
;
; Built by the CMake target "installer" of the windows preset, which passes:
;   VERSION   the program version (1.0.0.1)
;   OUTFILE   the installer to write
;   CLI_EXE   brantovel-cli.exe       SIM_EXE  zaltro-sim.exe
;   TRAY_EXE  brantovel.exe           HELP_FILE Brantovel.chm   (when built)
;
; Installs the programs and the help file into Program Files, a Start-menu
; folder, the uninstaller (listed under "Apps & features") and, on request,
; the program's start with Windows: the same "Run" value that its settings
; dialog writes. Refuses to install or uninstall while the program runs.
; Uninstalling removes the programs and these entries only: the archive (it may
; lie in the program's folder, whose default it is) and the settings key are
; the printer's records and stay.
;
; Command line: /S silent; /D=FOLDER the target folder (last, unquoted);
; /AUTOSTART=0 or /AUTOSTART=1 chooses the start with Windows (default: on).
; Exit codes: 0 done, 1 cancelled, 2 refused (the program runs, or no rights).

Unicode true
Target amd64-unicode
ManifestDPIAware true
RequestExecutionLevel admin
SetCompressor /SOLID lzma

!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include Sections.nsh

!define PRODUCT "Brantovel"
!define PUBLISHER "OBEL"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Brantovel"
; The program's start with Windows: the machine's Run key, as a 32-bit
; process sees it (the view in which the program keeps all its registry values).
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"
!define RUN_VALUE "OBEL Zaltro 57DU"
; The single-instance record of the running program (the tray application and
; "brantovel-cli run" alike): 8 bytes, a window handle and the count.
!define INSTANCE_RECORD "kelvostrabrantovelC0267338-C6A7-4DA8-803E-775F013E9977"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${PRODUCT}"
BrandingText "${PRODUCT} ${VERSION}"

VIProductVersion "${VERSION}"
VIAddVersionKey /LANG=1045 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1045 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1045 "FileDescription" "Instalator programu ${PRODUCT}"
VIAddVersionKey /LANG=1045 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1045 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1045 "LegalCopyright" "${PUBLISHER}"

!define MUI_ABORTWARNING
!define MUI_COMPONENTSPAGE_NODESC
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_INSTFILES
!ifdef TRAY_EXE
  !define MUI_FINISHPAGE_RUN "$INSTDIR\brantovel.exe"
  !define MUI_FINISHPAGE_RUN_TEXT "Uruchom program ${PRODUCT}"
!endif
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Polish"

; Ends the installer or the uninstaller (the words of ACTION say which) when
; an instance of the program counts itself in its record; a record that
; exists but cannot be read counts as running, as the program itself treats it.
!macro RefuseWhileRunning ACTION
  System::Call 'kernel32::OpenFileMappingW(i 0x0004, i 0, w "${INSTANCE_RECORD}") p .r0'
  ${If} $0 != 0
    StrCpy $3 1
    System::Call 'kernel32::MapViewOfFile(p r0, i 0x0004, i 0, i 0, p 8) p .r1'
    ${If} $1 != 0
      System::Call '*$1(i .r2, i .r3)'
      System::Call 'kernel32::UnmapViewOfFile(p r1)'
    ${EndIf}
    System::Call 'kernel32::CloseHandle(p r0)'
    ${If} $3 > 0
      MessageBox MB_OK|MB_ICONSTOP "Program ${PRODUCT} jest uruchomiony. Zakończ go (polecenie „Zakończ” w menu jego ikony w zasobniku systemowym; archiwizator wiersza poleceń: Ctrl+C) i uruchom ${ACTION} ponownie." /SD IDOK
      SetErrorLevel 2
      Quit
    ${EndIf}
  ${EndIf}
!macroend

Section "${PRODUCT}" SecProgram
  SectionIn RO
  SetOutPath "$INSTDIR"
  !ifdef TRAY_EXE
    File "/oname=brantovel.exe" "${TRAY_EXE}"
  !endif
  File "/oname=brantovel-cli.exe" "${CLI_EXE}"
  File "/oname=zaltro-sim.exe" "${SIM_EXE}"
  !ifdef HELP_FILE
    File "/oname=Brantovel.chm" "${HELP_FILE}"
  !endif
  WriteUninstaller "$INSTDIR\uninstall.exe"

  SetShellVarContext all
  CreateDirectory "$SMPROGRAMS\${PRODUCT}"
  !ifdef TRAY_EXE
    CreateShortcut "$SMPROGRAMS\${PRODUCT}\${PRODUCT}.lnk" "$INSTDIR\brantovel.exe"
  !endif
  !ifdef HELP_FILE
    CreateShortcut "$SMPROGRAMS\${PRODUCT}\Pomoc programu ${PRODUCT}.lnk" "$INSTDIR\Brantovel.chm"
  !endif
  CreateShortcut "$SMPROGRAMS\${PRODUCT}\Odinstaluj program ${PRODUCT}.lnk" "$INSTDIR\uninstall.exe"

  SetRegView 64
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  !ifdef TRAY_EXE
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\brantovel.exe"
  !endif
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  SectionGetSize ${SecProgram} $0
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

!ifdef TRAY_EXE
; The value the program's own autostart setting writes: the program file's
; full path, without quotes and without arguments.
Section "Uruchamiaj przy starcie systemu" SecAutostart
  SetRegView 32
  WriteRegStr HKLM "${RUN_KEY}" "${RUN_VALUE}" "$INSTDIR\brantovel.exe"
SectionEnd
!endif

Function .onInit
  !insertmacro RefuseWhileRunning "instalację"
  !ifdef TRAY_EXE
    ${GetParameters} $R0
    ClearErrors
    ${GetOptions} $R0 "/AUTOSTART=" $R1
    ${IfNot} ${Errors}
    ${AndIf} $R1 == "0"
      !insertmacro UnselectSection ${SecAutostart}
    ${EndIf}
  !endif
FunctionEnd

Function un.onInit
  !insertmacro RefuseWhileRunning "odinstalowanie"
FunctionEnd

Section "Uninstall"
  Delete "$INSTDIR\brantovel.exe"
  Delete "$INSTDIR\brantovel-cli.exe"
  Delete "$INSTDIR\zaltro-sim.exe"
  Delete "$INSTDIR\Brantovel.chm"
  Delete "$INSTDIR\uninstall.exe"
  ; Only when empty: the archive may lie in the program's folder.
  RMDir "$INSTDIR"

  SetShellVarContext all
  Delete "$SMPROGRAMS\${PRODUCT}\${PRODUCT}.lnk"
  Delete "$SMPROGRAMS\${PRODUCT}\Pomoc programu ${PRODUCT}.lnk"
  Delete "$SMPROGRAMS\${PRODUCT}\Odinstaluj program ${PRODUCT}.lnk"
  RMDir "$SMPROGRAMS\${PRODUCT}"

  ; The start with Windows, when it starts this installation's program (the
  ; comparison ignores letter case); a value that points elsewhere stays.
  SetRegView 32
  ReadRegStr $0 HKLM "${RUN_KEY}" "${RUN_VALUE}"
  ${If} $0 == "$INSTDIR\brantovel.exe"
    DeleteRegValue HKLM "${RUN_KEY}" "${RUN_VALUE}"
  ${EndIf}
  SetRegView 64
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
