; The peer installer of the benchmark: a plain NSIS 3 installer of the same
; sixteen files, with the same uninstall entry and Start-menu shortcuts as
; VQSetup, stored without compression. Built by makensis with:
;   -DPAYLOAD=<folder of the sixteen files>  -DOUTFILE=<installer to write>
;   -DQUIT_IN_INIT   (optional) ends in .onInit: the launch and its CRC check only
;   -DNO_CRC         (optional) CRCCheck off
; Run silently: QuonelPeer.exe /S /D=C:\target\folder
Unicode true
SetCompress off
!ifdef NO_CRC
  CRCCheck off
!else
  CRCCheck on
!endif
RequestExecutionLevel admin
Name "Quonel"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES\VQuonel"
ShowInstDetails nevershow

!include "LogicLib.nsh"
!include "x64.nsh"
!include "FileFunc.nsh"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\VQuonel"
!define WEBSITE "https://quonel.example.org"

Function .onInit
!ifdef QUIT_IN_INIT
  Quit
!endif
  SetShellVarContext all
  ${If} ${RunningX64}
    SetRegView 64
  ${EndIf}
FunctionEnd

Section "Quonel"
  ; The uninstall entry first, as VQSetup writes it.
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Quonel"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\VQuonel.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "7700"
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "VersionMajor" 7700
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "VersionMinor" 0
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  ${GetTime} "" "L" $0 $1 $2 $3 $4 $5 $6
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallDate" "$2$1$0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Квонель-Софт"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "URLInfoAbout" "${WEBSITE}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "HelpLink" "${WEBSITE}/VQuonel.htm"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "URLUpdateInfo" "${WEBSITE}/VQuonel.htm"
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1

  RMDir /r "$SMPROGRAMS\Quonel"
  CreateDirectory "$SMPROGRAMS\Quonel"

  SetOutPath "$INSTDIR"
  File "${PAYLOAD}/VQuonel.exe"
  File "${PAYLOAD}/vqf.pak"
  File "${PAYLOAD}/vqm0.pak"
  File "${PAYLOAD}/vqm1.pak"
  File "${PAYLOAD}/vqm2.pak"
  File "${PAYLOAD}/vqm3.pak"
  File "${PAYLOAD}/vqm4.pak"
  File "${PAYLOAD}/vqm5.pak"
  File "${PAYLOAD}/vqn.pak"
  File "${PAYLOAD}/vqq.pak"
  File "${PAYLOAD}/vqrq.pak"
  File "${PAYLOAD}/vqs.pak"
  File "${PAYLOAD}/vqt.pak"
  File "${PAYLOAD}/vqy.pak"
  File "${PAYLOAD}/uninstall.exe"
  File "${PAYLOAD}/riched32.dll"

  ; Program and uninstall shortcuts; the working folder is the output path.
  CreateShortcut "$SMPROGRAMS\Quonel\Quonel.lnk" "$INSTDIR\VQuonel.exe" "" "$INSTDIR\VQuonel.exe" 0 SW_SHOWNORMAL "" "Квонель-Вердикс"
  CreateShortcut "$SMPROGRAMS\Quonel\Удаление программы.lnk" "$INSTDIR\Uninstall.exe" "" "$INSTDIR\Uninstall.exe" 0 SW_SHOWNORMAL "" "Квонель-Вердикс"

  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0

  ; The web-site link: an Internet shortcut of two lines.
  FileOpen $0 "$SMPROGRAMS\Quonel\Интернет-сайт программы.url" w
  FileWrite $0 "[InternetShortcut]$\r$\nURL=${WEBSITE}$\r$\n"
  FileClose $0
SectionEnd
