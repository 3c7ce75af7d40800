#!/usr/bin/env bash
# The engine stays small and keeps the PE layout the builder relies on:
#  - the file is within its size budget (docs/engine-size.md);
#  - none of the C++ runtime's heavy parts is linked in (exception runtime
#    and unwinder, demangler, std::string and locale, winpthreads, the C
#    runtime's printf engine and strtod); a failure
#    names the object that pulled the part in, from the linker map;
#  - ASLR and DEP are on, the header carries no time stamp, and the header
#    padding still has room for the two section headers the builder adds;
#  - the runtime's unwind tables stay discarded and base relocations stay;
#  - oleaut32 stays a delay import, not one the loader maps at every start.
# Runs nothing under Wine.
# prefixes: win32
# prefix-mode: shared
. "$BRISOLT_LIB"

[ -f "$BRISOLT_ENGINE" ] || e2e_skip "the engine is not built"

budget=$((400 * 1024))
size=$(stat -c %s "$BRISOLT_ENGINE")
assert_success "engine is $size bytes, within the budget of $budget" test "$size" -le "$budget"

# --- runtime parts, from the linker map -------------------------------------
map=${BRISOLT_BUILD_DIR:-}/windows/brisolt-engine.map
if [ -f "$map" ]; then
  # "Archive member included to satisfy reference by file (symbol)": a member
  # line, then the line naming the object and the symbol that needed it.
  members=$(sed -n '/^Archive member included/,/^Memory Configuration/p' "$map")
  while read -r member what; do
    pulled=$(grep -A1 -F "($member)" <<<"$members" | sed -n '2p' | sed 's/^ *//')
    assert_eq "" "$pulled" "no $what ($member) in the engine"
  done <<'EOF'
eh_personality.o exception runtime
eh_throw.o exception runtime
unwind-dw2.o unwinder
cp-demangle.o demangler
vterminate.o verbose terminate handler
functexcept.o throwing container faults
string-inst.o std::string
cow-string-inst.o std::string
locale.o locale
ios_init.o iostreams
libwinpthread_la-thread.o winpthreads
lib32_libmingwex_a-mingw_pformat.o C runtime printf engine
lib32_libmingwex_a-strtodg.o C runtime strtod
lib32_libmingwex_a-gdtoa.o C runtime decimal conversion
EOF
else
  echo "note: no linker map at $map; runtime parts not checked"
fi

# --- PE header ----------------------------------------------------------------
# u16/u32 OFFSET - little-endian field of the engine file.
u16() { od -An -tu2 -j "$1" -N2 "$BRISOLT_ENGINE" | tr -d ' '; }
u32() { od -An -tu4 -j "$1" -N4 "$BRISOLT_ENGINE" | tr -d ' '; }

pe=$(u32 60)
sections=$(u16 $((pe + 6)))
optional=$((pe + 24))
table_end=$((optional + $(u16 $((pe + 20))) + 40 * sections))
headers=$(u32 $((optional + 60)))
characteristics=$(u16 $((optional + 70)))

assert_eq 0 "$(u32 $((pe + 8)))" "no time stamp in the file header"
assert_eq 64 $((characteristics & 64)) "dynamic base (ASLR)"
assert_eq 256 $((characteristics & 256)) "NX compatible (DEP)"
assert_success "header room for two more section headers ($((headers - table_end)) bytes free)" \
  test $((headers - table_end)) -ge 80

# The runtime's unwind tables stay out (cmake/engine-sections.ld): only the
# start and end marks of crtbegin.o and crtend.o are left, well under one
# file block, where the whole tables took 3 KB. And base relocations stay.
eh_frame=0 relocations=0
for ((i = 0; i < sections; i++)); do
  header=$((optional + $(u16 $((pe + 20))) + 40 * i))
  name=$(dd if="$BRISOLT_ENGINE" bs=1 skip=$header count=8 2>/dev/null | tr -d '\0')
  [ "$name" = .eh_fram ] && eh_frame=$(u32 $((header + 8)))
  [ "$name" = .reloc ] && relocations=$(u32 $((header + 8)))
done
assert_success "no unwind tables beyond the start-up marks (.eh_frame is $eh_frame bytes)" test "$eh_frame" -lt 512
assert_success "base relocations kept (.reloc is $relocations bytes)" test "$relocations" -gt 0

# --- imports ------------------------------------------------------------------
# offset RVA - the file offset of an address inside one of the sections.
offset() {
  local i header va size raw
  for ((i = 0; i < sections; i++)); do
    header=$((optional + $(u16 $((pe + 20))) + 40 * i))
    va=$(u32 $((header + 12))) size=$(u32 $((header + 16))) raw=$(u32 $((header + 20)))
    if (($1 >= va && $1 < va + size)); then
      echo $(($1 - va + raw))
      return
    fi
  done
  echo 0
}
# The names of the ordinary import descriptors (data directory 1), in order.
imports=""
descriptor=$(offset "$(u32 $((optional + 104)))")
while [ "$descriptor" -gt 0 ] && name=$(u32 $((descriptor + 12))) && [ "$name" -ne 0 ]; do
  imports+="$(dd if="$BRISOLT_ENGINE" bs=1 skip="$(offset "$name")" count=64 2>/dev/null | tr '\0' '\n' | head -n1) "
  descriptor=$((descriptor + 20))
done
assert_contains "$imports" "KERNEL32.dll" "the import table is read"
# A function missing from cmake/oleaut32-delay.def brings the ordinary import
# back, and with it about 350 KB of resident memory in every run under Wine.
assert_success "oleaut32 is no ordinary import (imports: $imports)" \
  bash -c '! grep -qi oleaut32 <<<"$1"' _ "$imports"
assert_success "oleaut32 is imported by delay" grep -qa "oleaut32.dll" "$BRISOLT_ENGINE"

e2e_finish
