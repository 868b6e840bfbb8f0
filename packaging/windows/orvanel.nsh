; Additions to CPack's NSIS installer, included through CPACK_NSIS_DEFINES.
;
; CPack's installer installs for all users under Program Files when run by an
; administrator, which it asks to be. With the switch /CurrentUser it installs
; for the current user alone instead: under %LOCALAPPDATA%\Programs (unless
; /D= names another folder), with the Start-menu entry and the uninstall
; entry in that user's profile and registry.

!include FileFunc.nsh
!include LogicLib.nsh

; In the installer's first section, before anything is written.
!macro ORVANEL_CHOOSE_INSTALL_SCOPE INSTALL_DIRECTORY
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/CurrentUser" $R1
  ${IfNot} ${Errors}
    SetShellVarContext current
    ${If} $IS_DEFAULT_INSTALLDIR == 1
      StrCpy $INSTDIR "$LOCALAPPDATA\Programs\${INSTALL_DIRECTORY}"
      SetOutPath "$INSTDIR"
    ${EndIf}
  ${EndIf}
!macroend

; In the uninstaller's section, before anything is removed. CPack's
; uninstaller takes every administrator's uninstall for an all-users one; a
; per-user installation is known by its folder in the user's registry.
!macro ORVANEL_FIND_INSTALL_SCOPE VENDOR REGISTRY_KEY
  ReadRegStr $R0 HKCU "Software\${VENDOR}\${REGISTRY_KEY}" ""
  ${If} $R0 == $INSTDIR
    SetShellVarContext current
    ReadRegStr $START_MENU HKCU "Software\Microsoft\Windows\CurrentVersion\Uninstall\${REGISTRY_KEY}" "StartMenu"
  ${EndIf}
!macroend

; At the end of the uninstaller's section: the vendor's registry key, once
; CPack's uninstaller has removed the program's key from it.
!macro ORVANEL_REMOVE_VENDOR_KEY VENDOR
  DeleteRegKey /ifempty SHCTX "Software\${VENDOR}"
!macroend
