; The NSIS peer of the first-page benchmark: a Modern UI installer with the
; usual pages and one small file. benchmarks/run.sh passes
;   -DPAYLOAD=<file>  -DOUTFILE=<installer>
Unicode true
SetCompressor /SOLID lzma
!include "MUI2.nsh"

Name "First Page Bench"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES\First Page Bench NSIS"
RequestExecutionLevel admin

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_LANGUAGE "English"

Section "Payload"
  SetOutPath "$INSTDIR"
  File "${PAYLOAD}"
SectionEnd
