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
      ; A silent installation comes here from its section, which has made
      ; the folder that CPack chose before the scope was known; it goes
      ; again if nothing is in it (once it is no longer the current folder).
      SetOutPath "$TEMP"
      RMDir "$INSTDIR"
      StrCpy $INSTDIR "$LOCALAPPDATA\Programs\${ORVANEL_INSTALL_DIRECTORY}"
    ${EndIf}
  ${EndIf}
  Call OrvanelRefuseOtherScope
FunctionEnd

; One installation at a time: where the program is already installed in the
; other scope (for all users, or for this user), a second copy with a second
; Start-menu and uninstall entry would follow. The user is told which one
; there is, and the installer ends without changing anything (exit code 2).
Function OrvanelRefuseOtherScope
  ${If} $SV_ALLUSERS == "JustMe"
    ReadRegStr $R2 HKLM "Software\Microsoft\Windows\CurrentVersion\Uninstall\${ORVANEL_INSTALL_DIRECTORY}" "UninstallString"
    StrCpy $R3 "所有用户"
  ${Else}
    ReadRegStr $R2 HKCU "Software\Microsoft\Windows\CurrentVersion\Uninstall\${ORVANEL_INSTALL_DIRECTORY}" "UninstallString"
    StrCpy $R3 "当前用户"
  ${EndIf}
  ${If} $R2 != ""
    MessageBox MB_OK|MB_ICONEXCLAMATION "本程序已为$R3安装。请先卸载该安装（$R2），或以同样的方式安装以升级它。" /SD IDOK
    SetOutPath "$TEMP"
    RMDir "$INSTDIR"
    SetErrorLevel 2
    Quit
  ${EndIf}
FunctionEnd

; A Start-menu entry that starts the program in its own folder, which
; exists for every user as long as the program is installed. Explorer
; refuses an entry whose start folder is missing, which Documents can be:
; OneDrive's folder backup and folder-redirection policies move it, before
; the installation or after. Started in its own folder, the program opens
; its file dialogs in the user's Documents as Windows names it then.
!macro ORVANEL_CREATE_SHORTCUT LINK TARGET
  Push $OUTDIR
  StrCpy $OUTDIR "$INSTDIR"
  CreateShortCut "${LINK}" "${TARGET}"
  Pop $OUTDIR
!macroend

!define MUI_CUSTOMFUNCTION_GUIINIT OrvanelChooseScope

; In the uninstaller's section, before anything is removed. CPack's
; uninstaller takes every administrator's uninstall for an all-users one; a
; per-user installation is known by its folder in the user's registry. An
; all-users installation needs administrator rights to remove: without them
; the uninstaller starts itself again, asking Windows for them. Declined
; (ShellExecuteEx fails with ERROR_CANCELLED), nothing is removed, and the
; user is told so rather than left wondering (exit code 1).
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
      ClearErrors
      ExecShell "runas" "$EXEPATH" $R2
      ${If} ${Errors}
        MessageBox MB_OK|MB_ICONEXCLAMATION "本程序是为所有用户安装的，卸载需要管理员权限。未获得管理员权限，没有卸载任何内容。" /SD IDOK
        SetErrorLevel 1
      ${EndIf}
      Quit
    ${EndIf}
  ${EndIf}
!macroend

; At the end of the uninstaller's section: the vendor's registry key, once
; CPack's uninstaller has removed the program's key from it.
!macro ORVANEL_REMOVE_VENDOR_KEY VENDOR
  DeleteRegKey /ifempty SHCTX "Software\${VENDOR}"
!macroend
