; Additions to CPack's NSIS installer, included through CPACK_NSIS_DEFINES.
;
; The installer asks Windows for no rights of its own: its manifest says
; asInvoker, so that a user without administrator rights can install the
; program. Run that way (a double-click), it installs for the current user
; alone: under %LOCALAPPDATA%\Programs (unless /D= names another folder),
; with the Start-menu entry and the uninstall entry in that user's profile
; and registry. Run as administrator, it installs for all users under
; Program Files, unless the switch /CurrentUser asks for the current user.

!include FileFunc.nsh
!include LogicLib.nsh

; Overrides CPack's "RequestExecutionLevel admin": the last one counts.
RequestExecutionLevel user

; Installed files get the time of their installation rather than that of
; the build, which would make each build's installer differ.
SetDateSave off

; Decides the scope and, unless /D= chose one, the folder, once: before the
; first page (from the GUI's init function), or in the first section, which
; is all a silent installation runs.
Var OrvanelScopeChosen
Function OrvanelChooseScope
  ${If} $OrvanelScopeChosen == 1
    Return
  ${EndIf}
  StrCpy $OrvanelScopeChosen 1
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/CurrentUser" $R1
  ${If} ${Errors}
    UserInfo::GetAccountType
    Pop $R1
  ${Else}
    StrCpy $R1 "CurrentUser"
  ${EndIf}
  ${If} $R1 != "Admin"
    SetShellVarContext current
    StrCpy $SV_ALLUSERS "JustMe"
    ${If} $IS_DEFAULT_INSTALLDIR == 1
      StrCpy $INSTDIR "$LOCALAPPDATA\Programs\${ORVANEL_INSTALL_DIRECTORY}"
    ${EndIf}
  ${EndIf}
FunctionEnd

!define MUI_CUSTOMFUNCTION_GUIINIT OrvanelChooseScope

; In the uninstaller's section, before anything is removed. CPack's
; uninstaller takes every administrator's uninstall for an all-users one; a
; per-user installation is known by its folder in the user's registry. An
; all-users installation needs administrator rights to remove: without them
; the uninstaller starts itself again, asking Windows for them.
!macro ORVANEL_FIND_INSTALL_SCOPE VENDOR REGISTRY_KEY
  ReadRegStr $R0 HKCU "Software\${VENDOR}\${REGISTRY_KEY}" ""
  ${If} $R0 == $INSTDIR
    SetShellVarContext current
    ReadRegStr $START_MENU HKCU "Software\Microsoft\Windows\CurrentVersion\Uninstall\${REGISTRY_KEY}" "StartMenu"
  ${Else}
    UserInfo::GetAccountType
    Pop $R1
    ${If} $R1 != "Admin"
      StrCpy $R2 "_?=$INSTDIR"
      ${If} ${Silent}
        StrCpy $R2 "/S $R2"
      ${EndIf}
      ExecShell "runas" "$EXEPATH" $R2
      Quit
    ${EndIf}
  ${EndIf}
!macroend

; At the end of the uninstaller's section: the vendor's registry key, once
; CPack's uninstaller has removed the program's key from it.
!macro ORVANEL_REMOVE_VENDOR_KEY VENDOR
  DeleteRegKey /ifempty SHCTX "Software\${VENDOR}"
!macroend
