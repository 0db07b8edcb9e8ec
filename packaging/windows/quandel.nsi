; The Windows installer of Quandel, made by scripts/package-windows.sh with Debian's makensis:
;   makensis -DVERSION=a.b.c.d -DSTAGE=folder -DOUTFILE=setup.exe packaging/windows/quandel.nsi
; STAGE holds the stripped program folder (program\), quandel.ico, and files.nsh: the uninstaller's Delete
; and RMDir lines for exactly those files.
;
; Installs for all users into Program Files, makes the Start-menu entry 阶梯生成器, registers the
; uninstaller, and writes quandel.conf beside the program naming the script folder, where 阶梯.txt and its
; history 阶梯历史 go and where the host program must look. Silent, for administrators:
;   quandel-setup-a.b.c.d.exe /S [/SCRIPTFOLDER=D:\阶梯] [/D=C:\Program Files\Quandel]
; (/D last and without quotes, as NSIS wants it). Over an older version the choices of its quandel.conf
; stay; uninstalling keeps the script folder and all in it.

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
ManifestDPIAware true
RequestExecutionLevel admin

!include MUI2.nsh
!include FileFunc.nsh
!include LogicLib.nsh
!include x64.nsh

!define PRODUCT "阶梯生成器"
!define PUBLISHER "Quandel"
!define REG_APP "Software\Quandel"
!define REG_UNINSTALL "Software\Microsoft\Windows\CurrentVersion\Uninstall\Quandel"
!define CONF "quandel.conf"
; Windows' group Users, by its SID so that a Windows of any language knows it.
!define USERS_SID "*S-1-5-32-545"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Quandel"
InstallDirRegKey HKLM "${REG_APP}" "InstallDir"
BrandingText "Quandel ${VERSION}"
VIProductVersion "${VERSION}"
VIAddVersionKey /LANG=2052 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=2052 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=2052 "FileDescription" "${PRODUCT} 安装程序"
VIAddVersionKey /LANG=2052 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=2052 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=2052 "LegalCopyright" "${PUBLISHER}"

Var ScriptFolder
Var ScriptFolderGiven ; 1 when the command line named it
Var Upgrade ; the uninstaller: 1 when an installer runs it before installing a newer version

!define MUI_ICON "${STAGE}\quandel.ico"
!define MUI_UNICON "${STAGE}\quandel.ico"
!define MUI_ABORTWARNING

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_DIRECTORY
; The second folder page: the script folder.
!define MUI_PAGE_HEADER_TEXT "选择阶梯文件夹"
!define MUI_PAGE_HEADER_SUBTEXT "生成的阶梯文件写到哪里。"
!define MUI_DIRECTORYPAGE_TEXT_TOP "点“生成阶梯”时，$(^NameDA) 把 阶梯.txt 写到这个文件夹，旧的阶梯存入其中的 阶梯历史。主程序（发工资时运行阶梯的程序）也要从这里读取阶梯.txt。$\r$\n$\r$\n安装程序让所有用户都能写这个文件夹，并把它记在安装文件夹的 quandel.conf 里。卸载时这个文件夹和其中的文件都会保留。"
!define MUI_DIRECTORYPAGE_TEXT_DESTINATION "阶梯文件夹"
!define MUI_DIRECTORYPAGE_VARIABLE $ScriptFolder
!define MUI_PAGE_CUSTOMFUNCTION_PRE ScriptFolderPre
!define MUI_PAGE_CUSTOMFUNCTION_SHOW ScriptFolderShow
!define MUI_PAGE_CUSTOMFUNCTION_LEAVE ScriptFolderLeave
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN "$INSTDIR\quandel.exe"
!insertmacro MUI_PAGE_FINISH

!define MUI_UNCONFIRMPAGE_TEXT_TOP "将从计算机上卸载 $(^NameDA)。阶梯文件夹及其中的阶梯文件会保留。"
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "SimpChinese"

Function .onInit
    ${IfNot} ${RunningX64}
        MessageBox MB_OK|MB_ICONSTOP "$(^NameDA) 需要 64 位的 Windows。"
        Abort
    ${EndIf}
    SetRegView 64
    SetShellVarContext all
    StrCpy $ScriptFolderGiven 0
    ${GetParameters} $0
    ClearErrors
    ${GetOptions} $0 "/SCRIPTFOLDER=" $1
    ${IfNot} ${Errors}
    ${AndIf} $1 != ""
        StrCpy $ScriptFolder $1
        StrCpy $ScriptFolderGiven 1
    ${EndIf}
FunctionEnd

; The script folder an earlier installation in $INSTDIR chose, else every user's application data.
Function DefaultScriptFolder
    ${If} $ScriptFolderGiven == 1
        Return
    ${EndIf}
    StrCpy $ScriptFolder "$APPDATA\Quandel" ; all users': C:\ProgramData\Quandel
    ${If} ${FileExists} "$INSTDIR\${CONF}"
        ClearErrors
        ReadINIStr $0 "$INSTDIR\${CONF}" "Files" "ScriptFolder"
        ${IfNot} ${Errors}
        ${AndIf} $0 != ""
            StrCpy $ScriptFolder $0
        ${EndIf}
    ${EndIf}
FunctionEnd

Function ScriptFolderPre
    Call DefaultScriptFolder
FunctionEnd

; The space needed is the program's, told on the page before.
Function ScriptFolderShow
    FindWindow $0 "#32770" "" $HWNDPARENT
    GetDlgItem $1 $0 1023
    ShowWindow $1 ${SW_HIDE}
    GetDlgItem $1 $0 1024
    ShowWindow $1 ${SW_HIDE}
FunctionEnd

; The script folder must be a whole path: C:\... or \\server\share\...
Function ScriptFolderLeave
    StrCpy $0 $ScriptFolder 2 1
    StrCpy $1 $ScriptFolder 2
    ${If} $0 != ":\"
    ${AndIf} $1 != "\\"
        MessageBox MB_OK|MB_ICONEXCLAMATION "阶梯文件夹要写完整的路径（例如 D:\阶梯），现在是“$ScriptFolder”。" /SD IDOK
        Abort
    ${EndIf}
FunctionEnd

Section "Quandel"
    SetRegView 64
    SetShellVarContext all
    ${If} ${Silent}
        Call DefaultScriptFolder
        Call ScriptFolderLeave
    ${EndIf}

    ; The script folder, which every operator may write.
    CreateDirectory "$ScriptFolder"
    ${IfNot} ${FileExists} "$ScriptFolder\*.*"
        Abort "无法创建阶梯文件夹 $ScriptFolder。"
    ${EndIf}
    nsExec::ExecToLog '"$SYSDIR\icacls.exe" "$ScriptFolder" /grant ${USERS_SID}:(OI)(CI)M'
    Pop $0
    ${If} $0 != 0
        DetailPrint "未能让所有用户写入 $ScriptFolder（icacls：$0）。"
    ${EndIf}

    ; The program's files: an older version's uninstaller takes its own first, leaving quandel.conf.
    ${If} ${FileExists} "$INSTDIR\uninstall.exe"
        ExecWait '"$INSTDIR\uninstall.exe" /S /UPGRADE _?=$INSTDIR'
    ${EndIf}
    SetOutPath "$INSTDIR"
    File /r "${STAGE}\program\*.*"
    File "${STAGE}\quandel.ico"
    WriteUninstaller "$INSTDIR\uninstall.exe"

    ; quandel.conf: a new one names the folder; an existing one keeps every setting, the folder changed
    ; only when another was chosen.
    ${If} ${FileExists} "$INSTDIR\${CONF}"
        ClearErrors
        ReadINIStr $0 "$INSTDIR\${CONF}" "Files" "ScriptFolder"
        ${If} $0 != $ScriptFolder
            WriteINIStr "$INSTDIR\${CONF}" "Files" "ScriptFolder" "$ScriptFolder"
        ${EndIf}
    ${Else}
        ClearErrors
        FileOpen $1 "$INSTDIR\${CONF}" w
        ${If} ${Errors}
            Abort "无法写入 $INSTDIR\${CONF}。"
        ${EndIf}
        FileWriteUTF16LE /BOM $1 "; 阶梯生成器的部署设置（安装程序写入）。ScriptFolder：阶梯.txt 和 阶梯历史 所在的文件夹，主程序也从这里读取。$\r$\n"
        FileWriteUTF16LE $1 "[Files]$\r$\n"
        FileWriteUTF16LE $1 "ScriptFolder=$ScriptFolder$\r$\n"
        FileClose $1
    ${EndIf}

    ; The Start-menu entry, started in the program's folder.
    SetOutPath "$INSTDIR"
    CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\quandel.exe" "" "$INSTDIR\quandel.ico" 0 \
        SW_SHOWNORMAL "" "提成阶梯生成器"

    WriteRegStr HKLM "${REG_APP}" "InstallDir" "$INSTDIR"
    WriteRegStr HKLM "${REG_UNINSTALL}" "DisplayName" "${PRODUCT}"
    WriteRegStr HKLM "${REG_UNINSTALL}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${REG_UNINSTALL}" "Publisher" "${PUBLISHER}"
    WriteRegStr HKLM "${REG_UNINSTALL}" "DisplayIcon" "$INSTDIR\quandel.ico"
    WriteRegStr HKLM "${REG_UNINSTALL}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${REG_UNINSTALL}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKLM "${REG_UNINSTALL}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKLM "${REG_UNINSTALL}" "NoModify" 1
    WriteRegDWORD HKLM "${REG_UNINSTALL}" "NoRepair" 1
    ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
    WriteRegDWORD HKLM "${REG_UNINSTALL}" "EstimatedSize" $0
SectionEnd

Function un.onInit
    SetRegView 64
    SetShellVarContext all
    StrCpy $Upgrade 0
    ${GetParameters} $0
    ClearErrors
    ${GetOptions} $0 "/UPGRADE" $1
    ${IfNot} ${Errors}
        StrCpy $Upgrade 1
    ${EndIf}
FunctionEnd

; Only what the installer put there: the script folder, even inside the program's folder, stays.
Section "Uninstall"
    !include "${STAGE}\files.nsh"
    Delete "$INSTDIR\quandel.ico"
    ${If} $Upgrade == 1
        Return ; the newer version's installer goes on from here
    ${EndIf}
    Delete "$INSTDIR\${CONF}"
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"
    Delete "$SMPROGRAMS\${PRODUCT}.lnk"
    DeleteRegKey HKLM "${REG_UNINSTALL}"
    DeleteRegKey HKLM "${REG_APP}"
SectionEnd
