#!/usr/bin/env bash
# Component registration: a COM server that crashes in DllRegisterServer,
# a working one, a type library, a font, an MSI package, a control-panel
# applet, a driver package, an executable to bind and firewall exceptions,
# all in one installation. Each is checked where Windows looks for it; the
# crash is reported and the installation goes on. Every fixture is made
# here or by the build (nothing binary is kept in the repository).
. "$BRISOLT_LIB"
. "$BRISOLT_SOURCE_DIR/tests/e2e/lib/install.bash"
require_installer
for tool in wixl i686-w64-mingw32-widl python3; do
  command -v "$tool" >/dev/null || assert_success "$tool is installed (scripts/install-deps.sh)" false
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fixture=$BRISOLT_SOURCE_DIR/tests/e2e/fixtures/components
dlls=$BRISOLT_WIN_BIN_DIR/fixtures
target=$(drive_c)/ComponentTest
clsid='{B7A3C1D2-5E6F-4A8B-9C0D-1E2F3A4B5C6D}'
libid='{C4D5E6F7-0A1B-4C2D-8E3F-405162738495}'
product='{E1F20314-2536-4748-8596-A7B8C9D0E1F2}'
comcheck() { wine "$BRISOLT_WIN_BIN_DIR/comcheck.exe" "$@" 2>/dev/null | tr -d '\r'; }

# --- fixtures -------------------------------------------------------------------
cp "$dlls/comserver.dll" "$work/server.dll"
cp "$dlls/crashing.dll" "$work/crashing.dll"
cp "$dlls/applet.dll" "$work/tool.cpl"
cp "$BRISOLT_WIN_BIN_DIR/regcheck.exe" "$work/probe.exe"
cp "$fixture/brisolt_test.inf" "$work/"
assert_success "compile the type library" \
  i686-w64-mingw32-widl -t -o "$work/types.tlb" "$fixture/brisolt_types.idl"
cp "$fixture/runtime.wxs" "$work/" && echo "runtime" >"$work/runtime.txt"
assert_success "build the MSI package" bash -c "cd '$work' && wixl -o runtime.msi runtime.wxs"
# A font the host does not have under this name (Wine also sees the host's
# fonts): DejaVu Sans with its family renamed in place (same length, so
# every table offset stays).
python3 - "$work/BrisoltSans.ttf" <<'PY'
import sys
data = open('/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf', 'rb').read()
for old, new in ((b'DejaVu Sans', b'BrisoltSans'),):
    data = data.replace(old, new).replace(old.decode().encode('utf-16-be'), new.decode().encode('utf-16-be'))
open(sys.argv[1], 'wb').write(data)
PY
touch -d '2020-02-02 12:00:00' "$work/probe.exe"

cat >"$work/components.toml" <<'TOML'
[product]
name = "Component Test"
version = "1.0"
default_dir = "C:\\ComponentTest"

[options]
progress_dialog = false
ask_before_restart = true
always_log = true
bind_images = true

[[file]]
source = "crashing.dll"
type = "com"
destination = "%InstallDir%\\com\\"

[[file]]
source = "server.dll"
type = "com"
destination = "%InstallDir%\\com\\"

[[file]]
source = "tool.cpl"
name = "noentry.dll"
type = "com"
destination = "%InstallDir%\\com\\"

[[file]]
source = "runtime.txt"
name = "notalib.dll"
type = "com"
destination = "%InstallDir%\\com\\"

[[file]]
source = "runtime.txt"
name = "broken.msi"
type = "msi"
ui_level = "none"

[[file]]
source = "types.tlb"
type = "typelib"
destination = "%InstallDir%\\com\\"

[[file]]
source = "BrisoltSans.ttf"
type = "font"
font_name = "BrisoltSans (TrueType)"

[[file]]
source = "BrisoltSans.ttf"
name = "BrisoltKeep.ttf"
type = "font"
font_name = "BrisoltKeep (TrueType)"
permanent = true

[[file]]
source = "runtime.msi"
type = "msi"
ui_level = "none"
remove_msi_at_uninstall = true

[[file]]
source = "tool.cpl"
type = "applet"
applet_name = "Brisolt Tool"

[[file]]
source = "brisolt_test.inf"
type = "driver"

[[file]]
source = "probe.exe"

[[firewall]]
port = 8080
protocol = "both"
name = "Component Server"

[[firewall]]
program = "probe.exe"
name = "Component Probe"

[[firewall]]
program = "%InstallDir%\\missing.exe"
name = "Missing"
TOML
build_setup "$work/components.toml" "$work/setup.exe"

# The applets key and the shared-file counts are Windows' own; the engine
# does not make them (a fresh Wine prefix lacks both).
make_shared_dlls_key
wine reg add 'HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\Control Panel\Cpls' /f >/dev/null 2>&1

run_setup_auto "$work/setup.exe"
assert_eq 1 "$EXIT_CODE" "the installation reaches its end"
log=$(install_log "$target")
win_target='C:\ComponentTest'

# --- COM servers and the type library --------------------------------------------
assert_log_has "$log" "Registering COM File \"$win_target\\com\\crashing.dll\"...CRASHED!" "the crashing server is reported"
assert_log_has "$log" "Registering COM File \"$win_target\\com\\server.dll\"...OK" "the next server is registered"
assert_contains "$(failure_lines "$log")" "Crashed while registering COM file crashing.dll" "the crash is in the failure summary"
assert_log_has "$log" "Registering COM File \"$win_target\\com\\noentry.dll\"...GetProcAddress(\"DllRegisterServer\") Failed" \
  "a DLL without DllRegisterServer"
assert_log_has "$log" "Registering COM File \"$win_target\\com\\notalib.dll\"...LoadLibrary() Failed" "a file that is no DLL"
# Windows says 1620 (not a valid package), Wine 1627 (function failed).
msi_failure=$(grep -F "Installing MSI package \"$win_target\\broken.msi\"..." <<<"$log" | head -n 1)
assert_success "a package that is no MSI fails with its code and text ($msi_failure)" \
  grep -qE '^Installing MSI package "C:\\ComponentTest\\broken\.msi"\.\.\.FAILED code 16[0-9]{2}: .+$' <<<"$msi_failure"
assert_contains "$(failure_lines "$log")" "$msi_failure" "the failed package is in the failure summary"
assert_eq "REG_SZ	${win_target//\\/\\\\}\\\\com\\\\server.dll" "$(regcheck get "HKCR\\CLSID\\$clsid\\InprocServer32" @)" "the class key"
assert_eq "created" "$(comcheck create "$clsid")" "the class is creatable"
assert_log_has "$log" "Registering Type Library \"$win_target\\com\\types.tlb\"...OK" "the type library line"
assert_eq "loaded" "$(comcheck typelib "$libid" 1 2)" "the type library is registered"

# --- font ------------------------------------------------------------------------
assert_eq "REG_SZ	BrisoltSans.ttf" \
  "$(regcheck get 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\Fonts' 'BrisoltSans (TrueType)')" "the fonts key"
assert_success "the font is in the fonts folder" test -f "$(drive_c)/windows/Fonts/BrisoltSans.ttf"
assert_eq "found" "$(comcheck font BrisoltSans)" "the font is usable by name"

# --- MSI package --------------------------------------------------------------------
assert_log_has "$log" "Installing MSI package \"$win_target\\runtime.msi\"...OK" "the MSI line"
assert_eq 5 "$(comcheck msi "$product")" "the product is known to msi.dll"

# --- applet -------------------------------------------------------------------------
assert_log_has "$log" "Registering control panel applet \"Brisolt Tool\"...OK" "the applet line"
assert_eq "REG_SZ	${win_target//\\/\\\\}\\\\tool.cpl" \
  "$(regcheck get 'HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\Control Panel\Cpls' 'Brisolt Tool')" "the applet value"

# --- driver -------------------------------------------------------------------------
inf_line=$(grep -F 'Final driver location: ' <<<"$log")
inf_path=${inf_line#Final driver location: }
assert_log_has "$log" "Installing driver \"$win_target\\brisolt_test.inf\"...OK" "the driver line"
assert_success "the INF is in the system's INF folder ($inf_path)" \
  cmp -s "$fixture/brisolt_test.inf" "$(unix_path "$inf_path")"

# --- binding ------------------------------------------------------------------------
assert_log_has "$log" "Binding $win_target\\probe.exe : OK" "the binding line"
assert_eq "$(stat -c %Y "$work/probe.exe")" "$(stat -c %Y "$target/probe.exe")" "binding keeps the time stamp"

# --- firewall -------------------------------------------------------------------------
# Wine's firewall component accepts the requests (it keeps nothing).
assert_log_has "$log" "Added firewall exception: TCP port 8080" "the TCP port"
assert_log_has "$log" "Added firewall exception: UDP port 8080" "the UDP port"
assert_log_has "$log" "Added firewall exception: $win_target\\probe.exe" "the program, taken from the installation folder"
assert_log_has "$log" "Failed to add firewall exception for \"$win_target\\missing.exe\": file does not exist" \
  "a program that is not there"

# A permanent font is registered like any other.
assert_eq "REG_SZ	BrisoltKeep.ttf" \
  "$(regcheck get 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\Fonts' 'BrisoltKeep (TrueType)')" "the permanent font"

# --- the uninstall side ------------------------------------------------------------------
# Runs with an engine that writes the uninstall information and carries the
# uninstaller (its text for an unusable SharedDLLs key tells).
if grep -qa "Unable to adjust shared file reference counts." "$BRISOLT_ENGINE"; then
  # --- what the uninstaller is given ------------------------------------------------------
  # The permanent font (registered above) is not listed for removal.
  assert_eq 'REG_SZ	"BrisoltSans (TrueType)" "BrisoltSans.ttf" ' \
    "$(regcheck get 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Component Test' ProductFonts)" \
    "ProductFonts holds the removable font"
  data=$(tr -d '\r' <"$target/Uninstall/Uninstall.DAT")
  section() { awk -v h="[$1]" '$0 == h { on = 1; next } /^\[/ { on = 0 } on && NF' <<<"$data"; }
  assert_eq "8080;Component Server;3;0
probe.exe;Component Probe;0;0" "$(section Firewall)" "the firewall rows kept for removal"
  assert_eq "\"$win_target\\runtime.msi\",2" "$(section MSI)" "the MSI row (only the package marked for removal)"
  assert_eq "$inf_path" "$(section INF)" "the INF row"
  assert_eq '\HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\Control Panel\Cpls\Brisolt Tool' "$(section Registry)" \
    "the applet's registry row"

  # --- uninstallation ------------------------------------------------------------------
  # The uninstaller takes back the COM servers' and the type library's counts
  # and unregisters them (the crashing server's DllUnregisterServer crashes
  # too and is passed over), removes the font, the MSI package, the applet
  # value and the driver package.
  uninstaller=$(find "$target/Uninstall" -maxdepth 1 -iname '*.exe' | head -n 1)
  assert_success "the uninstaller is there" test -n "$uninstaller"
  BRISOLT_ENGINE=$uninstaller run_setup_auto "$uninstaller" '/u:"Component Test"'
  assert_eq 0 "$EXIT_CODE" "the uninstallation ends with code 0"
  assert_success "the class key is gone" bash -c "! wine '$BRISOLT_WIN_BIN_DIR/regcheck.exe' exists 'HKCR\\CLSID\\$clsid' 2>/dev/null"
  assert_eq "failed 0x8002801D" "$(comcheck typelib "$libid" 1 2)" "the type library is unregistered"
  assert_success "the font value is gone" bash -c \
    "! wine '$BRISOLT_WIN_BIN_DIR/regcheck.exe' get 'HKLM\\Software\\Microsoft\\Windows NT\\CurrentVersion\\Fonts' 'BrisoltSans (TrueType)' 2>/dev/null"
  assert_success "the font file is gone" test ! -e "$(drive_c)/windows/Fonts/BrisoltSans.ttf"
  assert_success "the permanent font stays" test -f "$(drive_c)/windows/Fonts/BrisoltKeep.ttf"
  assert_eq "-1" "$(comcheck msi "$product")" "the MSI product is removed"
  assert_success "the applet value is gone" bash -c \
    "! wine '$BRISOLT_WIN_BIN_DIR/regcheck.exe' get 'HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Control Panel\\Cpls' 'Brisolt Tool' 2>/dev/null"
  assert_success "the driver package is uninstalled" test ! -e "$(unix_path "$inf_path")"
else
  echo "note: the engine has no uninstaller yet; the uninstall side is not checked"
fi

# --- without the firewall's component -------------------------------------------------
# With hnetcfg.dll disabled the firewall manager cannot be created: one line,
# nothing else, and no failure.
sed -e '/^\[\[file\]\]/,/^\[\[firewall\]\]/{/^\[\[firewall\]\]/!d}' "$work/components.toml" >"$work/fw.toml"
printf '[[file]]\nsource = "probe.exe"\n' >>"$work/fw.toml"
build_setup "$work/fw.toml" "$work/fw.exe"
rm -rf "$target"
WINEDLLOVERRIDES="${WINEDLLOVERRIDES:+$WINEDLLOVERRIDES;}hnetcfg=d" run_setup_auto "$work/fw.exe"
assert_eq 1 "$EXIT_CODE" "exit code without the firewall"
log=$(install_log "$target")
assert_log_has "$log" "Failed to connect to the firewall service: code 2" "the connection failure"
assert_eq 1 "$(grep -ci firewall <<<"$log")" "it is the only firewall line"
assert_eq "" "$(failure_lines "$log")" "no failure summary"

# --- a firewall row without four fields is a corrupt payload ---------------------
sed -e '/^\[\[file\]\]/,$d' "$work/components.toml" >"$work/bad.toml"
printf '[[file]]\nsource = "runtime.txt"\n[firewall]\ntext = "8080;Server;3\\r\\n"\n' >>"$work/bad.toml"
build_setup "$work/bad.toml" "$work/bad.exe"
run_setup_auto "$work/bad.exe"
assert_eq 1 "$EXIT_CODE" "exit code of the corrupt firewall row"
assert_contains "$BOXES" "Error code: 90" "a row of three fields stops with code 90"
e2e_finish
