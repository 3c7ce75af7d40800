// System Restore points around an installation.
//
// Begin marks the beginning of a system change ("application install") and
// remembers its sequence number; Commit marks its end. Failure reasons go to
// the caller's text and to the core log sink (core/LogSink.h).
#pragma once

#include <cstdint>

#include "core/String.h"

namespace lk::win {

class RestorePoint {
 public:
  /// Sets the COM security, then asks System Restore (srclient.dll) to
  /// begin a restore point named by description (at most 255 UTF-16
  /// characters; marked Unicode is accepted). On failure *reason (when
  /// given) receives why.
  static bool Begin(const String& description, String* reason = nullptr);
  /// Ends the restore point of a successful Begin; false without one.
  static bool Commit();

  /// The system call, replaceable by tests: takes a RESTOREPOINTINFOW and
  /// fills a STATEMGRSTATUS.
  using SetRestorePointFn = int(__stdcall*)(void* info, void* status);
  /// Replaces the call (null: the one in srclient.dll) and forgets a
  /// remembered sequence number.
  static void SetFunctionForTesting(SetRestorePointFn function);
};

}  // namespace lk::win
