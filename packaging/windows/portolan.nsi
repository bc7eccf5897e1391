; SPDX-License-Identifier: GPL-2.0-or-later
; The Windows installer, made by scripts/package-windows:
;   makensis -DVERSION=... -DEXE=... -DICON=... -DLICENSE=... -DOUTFILE=... portolan.nsi
; A per-user install without administrator rights, into the user's own
; programs folder, so that the self-update can replace the executable.
Unicode true
; The 64-bit stub: the program is 64-bit, and the 32-bit one would need 32-bit Wine in the tests.
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Portolan"

Name "Portolan"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Portolan"
BrandingText "Portolan ${VERSION}"

!include "MUI2.nsh"
!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_FINISHPAGE_RUN "$INSTDIR\portolan.exe"
!insertmacro MUI_PAGE_LICENSE "${LICENSE}"
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "German"

Function .onInit
    SetShellVarContext current
FunctionEnd

Function un.onInit
    SetShellVarContext current
FunctionEnd

Section "Portolan"
    SetOutPath "$INSTDIR"
    File "/oname=portolan.exe" "${EXE}"
    File "/oname=COPYING.txt" "${LICENSE}"
    WriteUninstaller "$INSTDIR\uninstall.exe"
    CreateShortCut "$SMPROGRAMS\Portolan.lnk" "$INSTDIR\portolan.exe"

    ; The entry of the user's list of installed apps.
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Portolan"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\portolan.exe,0"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
    ; The update's leftovers: the previous build and an unfinished download.
    Delete "$INSTDIR\portolan.bak"
    Delete "$INSTDIR\portolan.tmp"
    Delete "$INSTDIR\portolan.exe"
    Delete "$INSTDIR\COPYING.txt"
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"
    Delete "$SMPROGRAMS\Portolan.lnk"
    ; The program writes the link handler's keys at every start.
    DeleteRegKey HKCU "Software\Classes\portolan"
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
    ; The settings in %LOCALAPPDATA%\Portolan stay: they are the user's.
SectionEnd
