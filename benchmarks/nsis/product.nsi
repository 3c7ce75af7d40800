; The NSIS peer of the installer benchmark: the same payload tree as the
; Brisolt installer, with an uninstaller and an uninstall registry entry, so
; both sides do the same work. benchmarks/run.sh passes:
;   -DCORPUS=<payload tree>  -DOUTFILE=<installer>  -DKEY=<uninstall entry name>
;   -DCOMPRESSOR=zlib|lzma   and -DSOLID for one solid block
; Silent installation: setup.exe /S /D=C:\target (the /D= must come last).
Unicode true
!ifdef SOLID
  SetCompressor /SOLID ${COMPRESSOR}
!else
  SetCompressor ${COMPRESSOR}
!endif

!define UNINST_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${KEY}"

Name "Brisolt Bench (NSIS ${COMPRESSOR})"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES\Brisolt Bench NSIS"
RequestExecutionLevel admin
; The default CRC check reads the whole installer once before installing;
; Brisolt verifies its blocks too, so the check stays on for both.
CRCCheck on

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Section "Payload"
  SetOutPath "$INSTDIR"
  File /r "${CORPUS}/*"
  WriteUninstaller "$INSTDIR\Uninstall.exe"
  WriteRegStr HKLM "${UNINST_KEY}" "DisplayName" "Brisolt Bench (NSIS ${COMPRESSOR})"
  WriteRegStr HKLM "${UNINST_KEY}" "DisplayVersion" "1.0"
  WriteRegStr HKLM "${UNINST_KEY}" "Publisher" "Brisolt Benchmarks"
  WriteRegStr HKLM "${UNINST_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINST_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKLM "${UNINST_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
SectionEnd

Section "Uninstall"
  ; Removes the installed tree; the running uninstaller itself stays when it
  ; was started in place with _?= (which is how the benchmark times it).
  RMDir /r "$INSTDIR"
  DeleteRegKey HKLM "${UNINST_KEY}"
SectionEnd
