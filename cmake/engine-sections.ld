/* Added to the linker's default script for brisolt-engine.exe and the engine
   probe. The C runtime's start-up objects, libgcc and libstdc++ come with
   DWARF unwind tables (.eh_frame), which the default script keeps even when
   nothing refers to them. The engine has no exceptions and links no unwinder
   (its crash reporter walks the stack through dbghelp), so the tables are
   dead weight: about 3 KB. The start and end marks of crtbegin.o and crtend.o
   stay, because the start-up code names the start mark (it hands the tables
   to an unwinder only when one is linked in, and none is). */
SECTIONS
{
  /DISCARD/ : { EXCLUDE_FILE(*crtbegin.o *crtend.o) *(.eh_frame) }
}
INSERT AFTER .text;
