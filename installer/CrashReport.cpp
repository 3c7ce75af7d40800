/*
 * Turns a filled crash record and the gathered process facts into the report text, then wraps that
 * text in the fields of the form that carries it. ComposeCrashReport picks one of two shapes by
 * the record's code: a library fatal error shows its message, while an exception adds its code,
 * address, module and registers. ComposeCrashForm takes the finished report as input and appends
 * the user's address and comments to a copy of it. Neither function queries the system or keeps
 * state between calls; the optional sections depend on the Have flags of the record and the facts.
 */
#include "installer/CrashReport.h"

#include "core/SizeText.h"

namespace sea {
namespace {

struct ExceptionNameRow {
  uint32_t Code;
  const char* Name;
};

// The fatal code's row serves direct callers of ExceptionName; ComposeCrashReport branches on that
// code first and prints the message instead of a name.
const ExceptionNameRow kExceptionNames[] = {
    {0xC0000005, "ACCESS_VIOLATION"},
    {0x80000002, "DATATYPE_MISALIGNMENT"},
    {0x80000003, "BREAKPOINT"},
    {0x80000004, "SINGLE_STEP"},
    {0xC000008C, "ARRAY_BOUNDS_EXCEEDED"},
    {0xC000008D, "FLT_DENORMAL_OPERAND"},
    {0xC000008E, "FLT_DIVIDE_BY_ZERO"},
    {0xC000008F, "FLT_INEXACT_RESULT"},
    {0xC0000090, "FLT_INVALID_OPERATION"},
    {0xC0000091, "FLT_OVERFLOW"},
    {0xC0000092, "FLT_STACK_CHECK"},
    {0xC0000093, "FLT_UNDERFLOW"},
    {0xC0000094, "INT_DIVIDE_BY_ZERO"},
    {0xC0000095, "INT_OVERFLOW"},
    {0xC0000096, "PRIV_INSTRUCTION"},
    {0xC0000006, "IN_PAGE_ERROR"},
    {0xC000001D, "ILLEGAL_INSTRUCTION"},
    {0xC0000025, "NONCONTINUABLE_EXCEPTION"},
    {0xC00000FD, "STACK_OVERFLOW"},
    {0xC0000026, "INVALID_DISPOSITION"},
    {0x80000001, "GUARD_PAGE"},
    {0xC0000008, "INVALID_HANDLE"},
    {0xC0000409, "STACK_BUFFER_OVERRUN"},
    {0xC0000374, "HEAP_CORRUPTION"},
    {0xE06D7363, "C++ EXCEPTION"},
    {kLibraryFatalCode, "FATAL_ERROR"},
};

void AppendHex(lk::String& text, uint32_t value) { text.AppendFormat("%08X", static_cast<unsigned>(value)); }

}  // namespace

bool IsIgnoredException(uint32_t code) {
  return code == 0x80000003 || code == 0x80000004 || code == 0xC0000025 || code == 0xE06D7363;
}

const char* ExceptionName(uint32_t code) {
  for (const ExceptionNameRow& row : kExceptionNames)
    if (row.Code == code) return row.Name;
  return "UNKNOWN";
}

lk::String ComposeCrashReport(const CrashRecord& record, const CrashFacts& facts) {
  const bool fatal = record.Code == kLibraryFatalCode;
  lk::String text;
  if (fatal) {
    text.Append("Fatal error: ");
    // A fatal record may carry no message, so empty text stands in for the null pointer.
    text.Append(record.Message != nullptr ? record.Message : "");
  } else {
    text.Append("Exception: ");
    text.Append(ExceptionName(record.Code));
  }
  text.Append("\r\nProduct: ");
  text.Append(facts.AppName);
  text.AppendChar(' ');
  text.Append(facts.AppVersion);
  text.AppendChar(' ');
  text.Append(facts.ProductLabel);
  text.Append("\r\n");

  if (!fatal) {
    text.Append("Exception code: ");
    AppendHex(text, record.Code);
    text.Append("\r\nAddress: ");
    AppendHex(text, record.Address);
    text.Append("\r\n");
    if (facts.HaveModules) {
      for (const CrashModule& module : facts.Modules) {
        // The unsigned subtraction tests both ends of the range at once. With Start 0x00400000 and
        // Size 0x1000, address 0x00400FFF gives 0xFFF and matches, while 0x003FFFFF wraps to
        // 0xFFFFFFFF and does not.
        if (record.Address - module.Start < module.Size) {
          text.Append("Module: ");
          text.Append(module.Path);
          text.Append("\r\n");
          break;
        }
      }
    }
    if (record.Code == kAccessViolation && record.HaveAccessInfo) {
      text.Append("Read/write: ");
      text.Append(record.WriteAccess ? "write" : "read");
      text.Append("\r\nMemory address: ");
      AppendHex(text, record.MemoryAddress);
      text.Append("\r\n");
    }
  }
  text.AppendFormat("Thread ID: %u  Main Thread: %u\r\n", static_cast<unsigned>(facts.ThreadId),
                    static_cast<unsigned>(facts.MainThreadId));
  if (facts.HaveTimes) {
    text.Append("Process/kernel/user time: ");
    text.Append(lk::DurationTextMs(facts.ProcessMs));
    text.Append(" / ");
    text.Append(lk::DurationTextMs(facts.KernelMs));
    text.Append(" / ");
    text.Append(lk::DurationTextMs(facts.UserMs));
    text.Append("\r\n");
  }
  text.Append("OS: ");
  text.Append(facts.OsText);
  text.Append("\r\nIE: ");
  text.Append(facts.IeVersion);
  text.Append("\r\nLanguage: ");
  text.Append(facts.LanguageName);
  text.AppendFormat("\r\nLocale: 0x%04X  Codepage: %u\r\n", static_cast<unsigned>(facts.LocaleId),
                    static_cast<unsigned>(facts.CodePage));
  // A report that is itself about memory running out must not also speak of a previous shortage.
  // The null test has to come before the String is built from the message.
  const bool reportIsOutOfMemory = fatal && record.Message != nullptr &&
                                   lk::String(record.Message).BeginsWith("Out Of Memory");
  if (facts.OutOfMemoryBefore && !reportIsOutOfMemory) text.Append("A previous out-of-memory condition occurred.\r\n");

  if (!fatal) {
    // The labels stand in the order of CrashRegister because one index walks both arrays; a
    // register moved there must move here too. Each label opens with the line break that ends the
    // value before it, so the last value's line is ended by the CR LF that opens the next section.
    static const char* const kLabels[16] = {"\r\nCPU Registers:\r\nFlags: ", "\r\n  EAX: ", "\r\n  EBX: ",
                                            "\r\n  ECX: ", "\r\n  EDX: ", "\r\n  EDI: ", "\r\n  ESI: ",
                                            "\r\n  EIP: ", "\r\n  EBP: ", "\r\n  ESP: ", "\r\n   CS: ",
                                            "\r\n   DS: ", "\r\n   ES: ", "\r\n   FS: ", "\r\n   GS: ",
                                            "\r\n   SS: "};
    for (int i = 0; i < 16; ++i) {
      text.Append(kLabels[i]);
      AppendHex(text, record.Registers[i]);
    }
  }
  if (facts.HaveModules) {
    text.Append("\r\n\r\nModules:\r\n");
    for (const CrashModule& module : facts.Modules) {
      AppendHex(text, module.Start);
      text.AppendChar(' ');
      // The end address is inclusive: Start 0x00400000 with Size 0x1000 prints as 00400000
      // 00400FFF.
      AppendHex(text, module.Start + module.Size - 1);
      text.AppendChar(' ');
      text.Append(module.Path);
      text.Append("\r\n");
    }
  }
  text.Append("\r\nCall Stack:\r\n");
  for (const lk::String& frame : facts.CallStack) {
    text.Append(frame);
    text.Append("\r\n");
  }
  return text;
}

CrashForm ComposeCrashForm(const lk::String& report, const lk::String& email, const lk::String& comments,
                           const lk::String& executableName, const lk::String& sender, const lk::String& extraHeader) {
  CrashForm form;
  form.From = sender;
  form.Subject = "Exception - Installer 27.0.5: ";
  form.Subject.Append(executableName);
  // Trimming a copy first makes a blank extra header count as none, so no empty line gets into the
  // headers. The line end is added here so that the address headers below start on their own line.
  lk::String header = extraHeader;
  header.Trim();
  if (!header.IsEmpty()) {
    form.Headers = header;
    form.Headers.Append("\r\n");
  }
  form.Body = report;
  // The address goes into header lines: a line break in it would add
  // headers of the sender's choosing.
  lk::String address = email;
  // Line breaks become spaces before the trim, so an address pasted with a trailing CR LF ends up
  // bare, and input made only of line breaks counts as no address.
  address.ReplaceByte('\r', ' ');
  address.ReplaceByte('\n', ' ');
  address.Trim();
  if (!address.IsEmpty()) {
    form.Headers.Append("X-Exception-Email: ");
    form.Headers.Append(address);
    form.Headers.Append("\r\nReply-To: ");
    form.Headers.Append(address);
    form.Headers.Append("\r\n");
    form.Body.Append("\r\nEmail: ");
    form.Body.Append(address);
    form.Body.Append("\r\n");
  }
  if (!comments.IsEmpty()) {
    form.Body.Append("\r\nComments:\r\n");
    form.Body.Append(comments);
  }
  return form;
}

}  // namespace sea
