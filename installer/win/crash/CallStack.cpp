// Walks stacks: asks WinApi.h for the debugging interfaces.
#define LK_WIN_DEBUG_HELP 1
#include "installer/win/crash/CallStack.h"

namespace sea::win {
namespace {

using SymInitializeFn = BOOL(WINAPI*)(HANDLE, const char*, BOOL);
using SymCleanupFn = BOOL(WINAPI*)(HANDLE);
using SymFromAddrFn = BOOL(WINAPI*)(HANDLE, DWORD64, DWORD64*, SYMBOL_INFO*);
using StackWalkFn = BOOL(WINAPI*)(DWORD, HANDLE, HANDLE, STACKFRAME64*, void*, PREAD_PROCESS_MEMORY_ROUTINE64,
                                  PFUNCTION_TABLE_ACCESS_ROUTINE64, PGET_MODULE_BASE_ROUTINE64,
                                  PTRANSLATE_ADDRESS_ROUTINE64);

// The symbol functions of DBGHELP.DLL, when the system has it.
struct Symbols {
  // The functions are looked up at run time, so the program starts even where the library or one
  // of them is absent. The pointers stay null in that case and are tested before this code calls
  // them.
  Symbols() : library("DBGHELP.DLL") {
    initialize = library.Function<SymInitializeFn>("SymInitialize");
    cleanup = library.Function<SymCleanupFn>("SymCleanup");
    fromAddress = library.Function<SymFromAddrFn>("SymFromAddr");
    walk = library.Function<StackWalkFn>("StackWalk64");
    tableAccess = library.Function<PFUNCTION_TABLE_ACCESS_ROUTINE64>("SymFunctionTableAccess64");
    moduleBase = library.Function<PGET_MODULE_BASE_ROUTINE64>("SymGetModuleBase64");
    // TRUE also loads the symbols of the modules already in the process. `ready` records success,
    // and the symbol calls depend on it.
    ready = initialize != nullptr && initialize(::GetCurrentProcess(), nullptr, TRUE);
  }
  ~Symbols() {
    // Cleanup is paired only with a successful initialisation. It runs before the member `library`
    // is destroyed, while the function is still loaded.
    if (ready && cleanup != nullptr) cleanup(::GetCurrentProcess());
  }
  lk::win::ScopedLibrary library;
  SymInitializeFn initialize = nullptr;
  SymCleanupFn cleanup = nullptr;
  SymFromAddrFn fromAddress = nullptr;
  StackWalkFn walk = nullptr;
  PFUNCTION_TABLE_ACCESS_ROUTINE64 tableAccess = nullptr;
  PGET_MODULE_BASE_ROUTINE64 moduleBase = nullptr;
  bool ready = false;
};

// Builds a line such as `00401234 setup.exe+0x1234 Name+0x34`. The module part is left out when no
// module contains the address, the symbol part when no name is found.
lk::String FrameLine(uint32_t address, const std::vector<CrashModule>& modules, Symbols& symbols) {
  lk::String line;
  line.AppendFormat("%08X", static_cast<unsigned>(address));
  for (const CrashModule& module : modules) {
    // One unsigned comparison covers both ends. With Start 00400000 and Size 5000 (hex), 00401234
    // gives 1234 and matches, while an address below Start wraps to a very large number and fails.
    if (address - module.Start < module.Size) {
      const int32_t slash = module.Path.FindByteReverse('\\');
      line.AppendChar(' ');
      // Only the file name is printed, or the whole path when it has no backslash.
      line.Append(module.Path.c_str() + (slash >= 0 ? slash + 1 : 0));
      line.AppendFormat("+0x%X", static_cast<unsigned>(address - module.Start));
      break;
    }
  }
  if (symbols.ready && symbols.fromAddress != nullptr) {
    // The name is written behind the structure, so room for it is added: 255 characters and a
    // zero. The alignment is needed because a char array alone guarantees none.
    alignas(SYMBOL_INFO) char buffer[sizeof(SYMBOL_INFO) + 256] = {};
    SYMBOL_INFO* symbol = reinterpret_cast<SYMBOL_INFO*>(buffer);
    symbol->SizeOfStruct = sizeof(SYMBOL_INFO);
    symbol->MaxNameLen = 255;
    DWORD64 displacement = 0;
    if (symbols.fromAddress(::GetCurrentProcess(), address, &displacement, symbol) && symbol->Name[0] != 0) {
      line.AppendChar(' ');
      line.Append(symbol->Name);
      line.AppendFormat("+0x%X", static_cast<unsigned>(displacement));
    }
  }
  return line;
}

// The stack's bounds from the thread information block, so the frame-pointer
// walk never reads outside it.
void StackBounds(uintptr_t& low, uintptr_t& high) {
  // The thread's environment block begins with this structure. It belongs to the calling thread,
  // so the walk must run on the thread whose stack is examined.
  NT_TIB* tib = reinterpret_cast<NT_TIB*>(::NtCurrentTeb());
  low = reinterpret_cast<uintptr_t>(tib->StackLimit);
  high = reinterpret_cast<uintptr_t>(tib->StackBase);
}

// Follows the chain of saved frame pointers without the debugging library: the first word of a
// frame points to the caller's frame, the second is the return address. Functions that keep no
// frame pointer are missing from the result or end the chain.
void WalkFramePointers(uint32_t ebp, uint32_t eip, std::vector<lk::String>& lines,
                       const std::vector<CrashModule>& modules, Symbols& symbols) {
  uintptr_t low, high;
  StackBounds(low, high);
  // The current instruction comes first, so the list has at least one line whatever the frame
  // pointer holds.
  lines.push_back(FrameLine(eip, modules, symbols));
  uintptr_t frame = ebp;
  // A frame takes two words, 8 bytes. With `high` at 00130000, 0012FFF8 is still accepted because
  // adding 8 gives exactly `high`, while 0012FFFC is refused.
  while (static_cast<int>(lines.size()) < kMaxFrames && frame >= low && frame + 8 <= high && (frame & 3) == 0) {
    const uintptr_t* words = reinterpret_cast<const uintptr_t*>(frame);
    const uintptr_t returnAddress = words[1];
    if (returnAddress == 0) break;
    lines.push_back(FrameLine(static_cast<uint32_t>(returnAddress), modules, symbols));
    if (words[0] <= frame) break;  // frames lie at rising addresses
    frame = words[0];
  }
}

}  // namespace

// Prefers StackWalk64, which needs a context and the library. Without them, or when it yields
// nothing, the frame-pointer chain is used.
std::vector<lk::String> WalkCallStack(const CrashRecord& record, const CONTEXT* context,
                                      const std::vector<CrashModule>& modules) {
  std::vector<lk::String> lines;
  Symbols symbols;
  if (context != nullptr && symbols.ready && symbols.walk != nullptr) {
    CONTEXT copy = *context;  // the walk changes it
    STACKFRAME64 frame = {};
    // Eip, Ebp and Esp exist only in the 32-bit x86 context, so this code builds only for that
    // target.
    frame.AddrPC.Offset = copy.Eip;
    frame.AddrPC.Mode = AddrModeFlat;
    frame.AddrFrame.Offset = copy.Ebp;
    frame.AddrFrame.Mode = AddrModeFlat;
    frame.AddrStack.Offset = copy.Esp;
    frame.AddrStack.Mode = AddrModeFlat;
    // The first successful step reports the starting frame itself, so the current instruction is
    // listed without being added separately.
    while (static_cast<int>(lines.size()) < kMaxFrames &&
           symbols.walk(IMAGE_FILE_MACHINE_I386, ::GetCurrentProcess(), ::GetCurrentThread(), &frame, &copy, nullptr,
                        symbols.tableAccess, symbols.moduleBase, nullptr) &&
           frame.AddrPC.Offset != 0) {
      lines.push_back(FrameLine(static_cast<uint32_t>(frame.AddrPC.Offset), modules, symbols));
    }
    // Even a short result is final; going on would list the same frames twice.
    if (!lines.empty()) return lines;
  }
  // The context's registers take precedence; the crash record supplies the starting point only
  // without a context.
  const uint32_t ebp = context != nullptr ? context->Ebp : record.FramePointer;
  const uint32_t eip = context != nullptr ? context->Eip : record.InstructionPointer;
  WalkFramePointers(ebp, eip, lines, modules, symbols);
  return lines;
}

}  // namespace sea::win
