; The Windows installer of TAVRIN Blanvello Pro: for the current user, without administrator
; rights (the program, a Start-menu shortcut, an uninstaller). One optional step asks for them:
; the firewall rule that lets the team's phones reach the LAN server.
; makensis -DSORTIE=<folder of tavrin.exe> -DVERSION=<the project's version> installateur/tavrin.nsi

Unicode true
; A 64-bit installer for a 64-bit program (and for systems without the 32-bit layer).
Target amd64-unicode
!include "MUI2.nsh"
!include "LogicLib.nsh"

!define PRODUIT "TAVRIN Blanvello Pro"
!ifndef VERSION
  !error "VERSION manquante : scripts/windows la lit dans CMakeLists.txt."
!endif
!define CLE_DESINSTALLATION "Software\Microsoft\Windows\CurrentVersion\Uninstall\TAVRIN-Blanvello-Pro"
; The data stay where the program keeps them, outside the install folder.
!define DONNEES "$LOCALAPPDATA\TAVRIN\com.tavrin.blanvello"

Name "${PRODUIT}"
OutFile "${SORTIE}\TAVRIN-Blanvello-Pro-${VERSION}-setup.exe"
InstallDir "$LOCALAPPDATA\Programs\TAVRIN Blanvello Pro"
InstallDirRegKey HKCU "${CLE_DESINSTALLATION}" "InstallLocation"
RequestExecutionLevel user
SetCompressor /SOLID lzma
VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1036 "ProductName" "${PRODUIT}"
VIAddVersionKey /LANG=1036 "FileDescription" "Installation de ${PRODUIT}"
VIAddVersionKey /LANG=1036 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1036 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1036 "LegalCopyright" "TAVRIN"

!define MUI_COMPONENTSPAGE_NODESC
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN "$INSTDIR\tavrin.exe"
!define MUI_FINISHPAGE_RUN_TEXT "Ouvrir ${PRODUIT}"
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_COMPONENTS
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "French"

Section "${PRODUIT}" SecProgramme
  SectionIn RO
  SetShellVarContext current
  SetOutPath "$INSTDIR"
  File "${SORTIE}\paquet\tavrin.exe"
  WriteUninstaller "$INSTDIR\desinstaller.exe"
  CreateShortcut "$SMPROGRAMS\${PRODUIT}.lnk" "$INSTDIR\tavrin.exe"
  CreateShortcut "$SMPROGRAMS\${PRODUIT} - autoriser le partage Wi-Fi.lnk" "$INSTDIR\tavrin.exe" "--pare-feu"
  WriteRegStr HKCU "${CLE_DESINSTALLATION}" "DisplayName" "${PRODUIT}"
  WriteRegStr HKCU "${CLE_DESINSTALLATION}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${CLE_DESINSTALLATION}" "Publisher" "TAVRIN"
  WriteRegStr HKCU "${CLE_DESINSTALLATION}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${CLE_DESINSTALLATION}" "DisplayIcon" "$INSTDIR\tavrin.exe"
  WriteRegStr HKCU "${CLE_DESINSTALLATION}" "UninstallString" '"$INSTDIR\desinstaller.exe"'
  WriteRegStr HKCU "${CLE_DESINSTALLATION}" "QuietUninstallString" '"$INSTDIR\desinstaller.exe" /S'
  WriteRegDWORD HKCU "${CLE_DESINSTALLATION}" "NoModify" 1
  WriteRegDWORD HKCU "${CLE_DESINSTALLATION}" "NoRepair" 1
SectionEnd

; Off by default: Windows asks for an administrator's consent. Without the rule, the phones cannot
; join the PC; the Start-menu shortcut above does the same step later.
Section /o "Partage Wi-Fi : autoriser les téléphones dans le pare-feu (administrateur)" SecPareFeu
  ExecWait '"$INSTDIR\tavrin.exe" --pare-feu --discret' $0
  ${If} $0 == 0
    FileOpen $1 "$INSTDIR\pare-feu.regle" w
    FileClose $1
  ${Else}
    DetailPrint "Pare-feu non réglé : lancez « ${PRODUIT} - autoriser le partage Wi-Fi » depuis le menu Démarrer."
  ${EndIf}
SectionEnd

Section "un.${PRODUIT}" SecDesinstallation
  SectionIn RO
  SetShellVarContext current
  ${If} ${FileExists} "$INSTDIR\pare-feu.regle"
    ExecWait '"$INSTDIR\tavrin.exe" --pare-feu retirer --discret'
  ${EndIf}
  Delete "$SMPROGRAMS\${PRODUIT}.lnk"
  Delete "$SMPROGRAMS\${PRODUIT} - autoriser le partage Wi-Fi.lnk"
  Delete "$INSTDIR\tavrin.exe"
  Delete "$INSTDIR\pare-feu.regle"
  Delete "$INSTDIR\desinstaller.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKCU "${CLE_DESINSTALLATION}"
SectionEnd

; Off by default, and never in a silent uninstall: the shop's registers, its backups' settings and
; its journal stay for a reinstall.
Section /o "un.Supprimer aussi les données de l'atelier (registres, comptes, journal)" SecDonnees
  RMDir /r "${DONNEES}"
SectionEnd
