#!/usr/bin/env bash
# A 64-bit product's COM server is registered through regsvr32.exe from the
# system folder (a 32-bit engine cannot load it): its class key lands in the
# 64-bit registry view only. A server that regsvr32 cannot register is
# logged with regsvr32's exit code.
# prefixes: win64
. "$BRISOLT_LIB"
. "$BRISOLT_SOURCE_DIR/tests/e2e/lib/install.bash"
require_installer
command -v x86_64-w64-mingw32-gcc >/dev/null || assert_success "the 64-bit compiler is installed" false

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
target=$(drive_c)/Com64Test
clsid='{B7A3C1D2-5E6F-4A8B-9C0D-1E2F3A4B5C6D}'
assert_success "build the 64-bit COM server" x86_64-w64-mingw32-gcc -shared -O0 -o "$work/server64.dll" \
  "$BRISOLT_SOURCE_DIR/tests/fixtures/win/comserver.c" -lole32 -luuid -ladvapi32 -static-libgcc -Wl,--kill-at -s
# Not a DLL at all: regsvr32 fails to load it.
echo "not a library" >"$work/broken.dll"

cat >"$work/com64.toml" <<'TOML'
[product]
name = "Com64 Test"
version = "1.0"
default_dir = "C:\\Com64Test"
bitness = "64"

[options]
progress_dialog = false
ask_before_restart = true
always_log = true

[[file]]
source = "broken.dll"
type = "com"
destination = "%InstallDir%\\"

[[file]]
source = "server64.dll"
type = "com"
destination = "%InstallDir%\\"
TOML
build_setup "$work/com64.toml" "$work/setup.exe"
run_setup_auto "$work/setup.exe"
assert_eq 1 "$EXIT_CODE" "the installation reaches its end"
log=$(install_log "$target")
assert_log_has "$log" 'Registering COM File "C:\Com64Test\server64.dll"...OK' "the server line"
broken=$(grep -F 'Registering COM File "C:\Com64Test\broken.dll"...' <<<"$log")
assert_success "the broken server shows regsvr32's code ($broken)" \
  grep -qE '^Registering COM File "C:\\Com64Test\\broken.dll"\.\.\.FAILED, code [1-9][0-9]*$' <<<"$broken"
assert_eq 'REG_SZ	C:\\Com64Test\\server64.dll' \
  "$(regcheck --view 64 get "HKCR\\CLSID\\$clsid\\InprocServer32" @)" "the class key in the 64-bit view"
assert_success "no class key in the 32-bit view" bash -c "! wine '$BRISOLT_WIN_BIN_DIR/regcheck.exe' --view 32 exists 'HKCR\\CLSID\\$clsid' 2>/dev/null"
e2e_finish
