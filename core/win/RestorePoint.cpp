/*
 * Brackets a system change between two calls of one System Restore function, a begin and an end.
 * Begin fills a record, keeps the returned sequence number in process-wide variables, and Commit
 * sends that number back to close the same restore point. Only one number is held, so a second
 * successful Begin replaces the first.
 */
#include "core/win/RestorePoint.h"

#include <cstring>

#include "core/LogSink.h"
#include "core/MarkedText.h"
#include "core/win/ErrorText.h"
#include "core/win/Privileges.h"
#include "core/win/WinApi.h"

namespace lk::win {

namespace {

// The System Restore records are packed.
#pragma pack(push, 1)
struct RestorePointInfoW {
  DWORD eventType;
  DWORD restorePointType;
  INT64 sequenceNumber;
  WCHAR description[256];
};
// Packing puts sequenceNumber at offset 4 and makes the record 12 bytes; with default alignment
// the number would be read from offset 8.
struct StateManagerStatus {
  DWORD status;
  INT64 sequenceNumber;
};
#pragma pack(pop)

constexpr DWORD kBeginSystemChange = 100;
constexpr DWORD kEndSystemChange = 101;
constexpr DWORD kApplicationInstall = 0;

RestorePoint::SetRestorePointFn g_testFunction = nullptr;
bool g_haveSequence = false;
INT64 g_sequence = 0;

// Loads srclient.dll once per process; it stays loaded.
RestorePoint::SetRestorePointFn SystemFunction(String& reason) {
  // The load is tried once: a failure is remembered too, and later calls only report its reason
  // again.
  static bool loaded = false;
  static HMODULE library = nullptr;
  static RestorePoint::SetRestorePointFn function = nullptr;
  if (!loaded) {
    loaded = true;
    library = LoadSystemLibrary("srclient.dll");
    if (library != nullptr) {
      function = reinterpret_cast<RestorePoint::SetRestorePointFn>(
          reinterpret_cast<void*>(::GetProcAddress(library, "SRSetRestorePointW")));
    }
  }
  if (library == nullptr) {
    reason = "System Restore is not present.";
  } else if (function == nullptr) {
    reason = "SRSetRestorePointW is not present.";
  }
  return function;
}

// Returns false so that a caller can log, hand over the reason and leave in one statement.
bool Fail(const String& text, String* reason) {
  WriteLogLine(text.c_str());
  if (reason != nullptr) *reason = text;
  return false;
}

}  // namespace

bool RestorePoint::Begin(const String& description, String* reason) {
  String text;
  if (!InitComSecurityQuiet(text)) return Fail(String("Failed to initialize COM security: ") + text, reason);
  SetRestorePointFn function = g_testFunction ? g_testFunction : SystemFunction(text);
  if (function == nullptr) return Fail(text, reason);

  RestorePointInfoW info = {};
  info.eventType = kBeginSystemChange;
  info.restorePointType = kApplicationInstall;
  info.sequenceNumber = 0;
  const String wide = MarkedToWide(description);
  // Copies at most 255 units, so the last element keeps the zero from the initializer as
  // terminator: a 300-unit text copies 510 bytes.
  const int32_t units = wide.WideLength() < 255 ? wide.WideLength() : 255;
  std::memcpy(info.description, wide.c_str(), static_cast<size_t>(units) * 2);
  StateManagerStatus status = {};
  if (function(&info, &status)) {
    g_sequence = status.sequenceNumber;
    g_haveSequence = true;
    return true;
  }
  if (status.status == ERROR_SERVICE_DISABLED) return Fail(String("System Restore is turned off."), reason);
  return Fail(String::Formatted("Failed, code %u: %s", static_cast<unsigned>(status.status),
                                SystemErrorText(status.status).c_str()),
              reason);
}

bool RestorePoint::Commit() {
  if (!g_haveSequence) {
    ::SetLastError(ERROR_INVALID_FUNCTION);
    return false;
  }
  String unused;
  SetRestorePointFn function = g_testFunction ? g_testFunction : SystemFunction(unused);
  // Forgotten before the call, so a number is used at most once: a second Commit returns false
  // even when this one fails.
  g_haveSequence = false;
  if (function == nullptr) return false;
  RestorePointInfoW info = {};
  info.eventType = kEndSystemChange;
  info.restorePointType = kApplicationInstall;
  info.sequenceNumber = g_sequence;
  StateManagerStatus status = {};
  return function(&info, &status) != 0;
}

void RestorePoint::SetFunctionForTesting(SetRestorePointFn function) {
  g_testFunction = function;
  // A number obtained through the previous function must not be committed through the new one.
  g_haveSequence = false;
}

}  // namespace lk::win
