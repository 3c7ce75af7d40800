// The engine's own versions of the C++ runtime's fault exits.
//
// The standard containers report impossible requests (a length beyond
// max_size, an index out of range) by calling std::__throw_*. The runtime's
// versions build a std::logic_error from a std::string, which drags the
// string, exception-class and random-device code of libstdc++ into the
// executable (about 85 KB). The engine never catches these exceptions, so
// they could only end in std::terminate; here they end in the library's
// fatal exit instead, which also shows the fatal display.
//
// Linked into brisolt-engine.exe and installer_win_tests only, never into a
// library: the core tests keep the runtime's throwing versions. Every function of the runtime's object file
// is defined here, so that the linker never pulls that object in beside
// these definitions.
#include <cstdlib>
#include <exception>

#include "core/Fatal.h"

namespace {

[[noreturn]] void LibraryFault(int line) { lk::InternalFatal(lk::kModuleCore, line); }

}  // namespace

namespace std {

void __throw_bad_exception() { LibraryFault(__LINE__); }
void __throw_bad_alloc() { LibraryFault(__LINE__); }
void __throw_bad_array_new_length() { LibraryFault(__LINE__); }
void __throw_bad_cast() { LibraryFault(__LINE__); }
void __throw_bad_typeid() { LibraryFault(__LINE__); }
void __throw_logic_error(const char*) { LibraryFault(__LINE__); }
void __throw_domain_error(const char*) { LibraryFault(__LINE__); }
void __throw_invalid_argument(const char*) { LibraryFault(__LINE__); }
void __throw_length_error(const char*) { LibraryFault(__LINE__); }
void __throw_out_of_range(const char*) { LibraryFault(__LINE__); }
void __throw_out_of_range_fmt(const char*, ...) { LibraryFault(__LINE__); }
void __throw_runtime_error(const char*) { LibraryFault(__LINE__); }
void __throw_range_error(const char*) { LibraryFault(__LINE__); }
void __throw_overflow_error(const char*) { LibraryFault(__LINE__); }
void __throw_underflow_error(const char*) { LibraryFault(__LINE__); }

}  // namespace std

namespace __gnu_cxx {

// The default terminate handler. The runtime's version names the pending
// exception through the C++ demangler (about 45 KB) and writes it to stderr,
// which a GUI process does not have; then it aborts, as this one does.
void __verbose_terminate_handler() { std::abort(); }

}  // namespace __gnu_cxx

// A call through an empty slot of a vtable: an object used while it is being
// built or destroyed.
extern "C" void __cxa_pure_virtual() { LibraryFault(__LINE__); }
extern "C" void __cxa_deleted_virtual() { LibraryFault(__LINE__); }
