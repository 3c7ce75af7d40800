#!/usr/bin/env bash
# Bad command lines: the engine shows the usage text in a message box with
# the reason on top, even in automatic mode, and exits with code 1 once the
# box is closed. Each row is a raw Windows command line (after the program
# path) and the reason line that must head the usage text.
. "$BRISOLT_LIB"

usage=$'\r\n\r\nUsage:\r\nbrisolt-engine.exe [/a] [/b1:"commands"] [/b2:"commands"] [/b3:"commands"] [/d:"dir"] [/n:"name"] [/u:"name"] [/r:"program"] [/norestart]\r\n\r\n/a                  \tAutomatic mode.\r\n/d:"dir"        \tOverride installation directory.\r\n/b1:"commands"\tAdd commands to the end of the Pre-Installation Batch.\r\n/b2:"commands"\tAdd commands to the end of the Post-Installation Batch.\r\n/b3:"commands"\tAdd commands to the end of the Installation-Exit Batch.\r\n/n:"name"\tOverride product name.\r\n/u:"name"\tUninstall product by name.\r\n/r:"program"\tRun the specified program after a successful installation.\r\n/norestart\tDo not restart Windows after the installation, and do not ask.'

# command line | reason
cases=(
  'stray'                               $'Unexpected command line parameter:\nstray'
  '/x'                                  $'Illegal command line atom:\n/x'
  '/a /x'                               $'Illegal command line atom:\n/x'
  '-A -x'                               $'Illegal command line atom:\n-x'
  '/ab'                                 $'Illegal command line atom:\n/ab'
  '/minimal'                            $'Illegal command line atom:\n/minimal'
  '/r:prog'                             $'Illegal command line atom:\n/r:prog'
  '/a / stray'                          $'Unexpected command line parameter:\nstray'
  '/d:"C:\Program Files\App" "x y"'     $'Unexpected command line parameter:\n"x y"'
  '/n:"My ""Best"" App" /q'             $'Illegal command line atom:\n/q'
  '/u'                                  'Product name required'
  '/uninstall:App'                      'Product name required'
)

# The placeholder entry point answers everything with one fixed box.
start_engine stray
first=$(box_text "")
box_press "" 1 >/dev/null
wait_exit "$BG_PID"
[ "$first" = "placeholder" ] && e2e_skip "the engine is still the placeholder entry point"

for ((i = 0; i < ${#cases[@]}; i += 2)); do
  line=${cases[i]}
  expected=$(escape_text "${cases[i + 1]}$usage")
  start_engine_raw "$line"
  box_answer "" 1
  wait_exit "$BG_PID"
  assert_eq "$expected" "$BOX_TEXT" "usage text for: $line"
  assert_eq "Error" "$BOX_CAPTION" "box caption for: $line"
  assert_eq 1 "$EXIT_CODE" "exit code for: $line"
done
e2e_finish
