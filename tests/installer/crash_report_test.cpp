/*
 * Checks the text of a crash report and the form that carries it, both composed from plain data,
 * so no real crash is needed. A CrashRecord describes the exception, CrashFacts the state of the
 * program around it, and ComposeCrashReport merges them into lines that appear or vanish with the
 * flags set. ComposeCrashForm then takes the finished text and adds sender, subject, headers and
 * the user's remarks. The lookups that name an exception code or say it should be ignored are
 * tested on their own.
 */
#include "installer/CrashReport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

sea::CrashFacts Facts() {
  sea::CrashFacts facts;
  facts.AppName = "Brisolt Setup";
  facts.AppVersion = "27.0.5";
  facts.ProductLabel = "Release";
  facts.HaveModules = true;
  // The second number is a size. The report prints the first and last address instead: 00400000 +
  // 10000 - 1 = 0040FFFF.
  facts.Modules.push_back({0x00400000, 0x10000, "C:\\setup.exe"});
  facts.Modules.push_back({0x7B000000, 0x200000, "C:\\windows\\system32\\kernel32.dll"});
  facts.ThreadId = 36;
  facts.MainThreadId = 36;
  facts.HaveTimes = true;
  // Times from one second up are printed in seconds, 1500 as "1.5 seconds"; the 20 and 0 below
  // stay in milliseconds.
  facts.ProcessMs = 1500;
  facts.KernelMs = 20;
  facts.UserMs = 0;
  facts.OsText = "Windows 10";
  facts.IeVersion = "11.0";
  facts.LanguageName = "English";
  facts.LocaleId = 0x409;
  facts.CodePage = 1252;
  facts.CallStack = {"00401234 setup.exe+0x1234", "7B012345 kernel32.dll+0x12345 BaseThreadInitThunk+0x11"};
  return facts;
}

TEST(CrashReport, AccessViolationReportLines) {
  sea::CrashRecord record;
  record.Code = sea::kAccessViolation;
  record.Address = 0x00401234;
  record.HaveAccessInfo = true;
  record.WriteAccess = true;
  record.MemoryAddress = 0x10;
  // Each register gets 0x1000 plus its index, so the expected text also fixes the order of the
  // array: 0 is the flags, 1 is EAX, 9 is ESP and 15 is SS.
  for (int i = 0; i < 16; ++i) record.Registers[i] = 0x1000u + static_cast<uint32_t>(i);
  const lk::String report = sea::ComposeCrashReport(record, Facts());
  // Compares the entire text, so a change to a label, the spacing or a line break needs a matching
  // change here.
  EXPECT_EQ(std::string(report.c_str()),
            "Exception: ACCESS_VIOLATION\r\n"
            "Product: Brisolt Setup 27.0.5 Release\r\n"
            "Exception code: C0000005\r\n"
            "Address: 00401234\r\n"
            "Module: C:\\setup.exe\r\n"
            "Read/write: write\r\n"
            "Memory address: 00000010\r\n"
            "Thread ID: 36  Main Thread: 36\r\n"
            "Process/kernel/user time: 1.5 seconds / 20 milliseconds / 0 milliseconds\r\n"
            "OS: Windows 10\r\n"
            "IE: 11.0\r\n"
            "Language: English\r\n"
            "Locale: 0x0409  Codepage: 1252\r\n"
            "\r\nCPU Registers:\r\nFlags: 00001000"
            "\r\n  EAX: 00001001\r\n  EBX: 00001002\r\n  ECX: 00001003\r\n  EDX: 00001004"
            "\r\n  EDI: 00001005\r\n  ESI: 00001006\r\n  EIP: 00001007\r\n  EBP: 00001008"
            "\r\n  ESP: 00001009\r\n   CS: 0000100A\r\n   DS: 0000100B\r\n   ES: 0000100C"
            "\r\n   FS: 0000100D\r\n   GS: 0000100E\r\n   SS: 0000100F"
            "\r\n\r\nModules:\r\n"
            "00400000 0040FFFF C:\\setup.exe\r\n"
            "7B000000 7B1FFFFF C:\\windows\\system32\\kernel32.dll\r\n"
            "\r\nCall Stack:\r\n"
            "00401234 setup.exe+0x1234\r\n"
            "7B012345 kernel32.dll+0x12345 BaseThreadInitThunk+0x11\r\n");
}

TEST(CrashReport, VariantsOfTheReport) {
  sea::CrashFacts facts = Facts();
  sea::CrashRecord read;
  read.Code = sea::kAccessViolation;
  read.Address = 0x12345678;  // in no module
  read.HaveAccessInfo = true;
  // WriteAccess keeps its default, which the report shows as "read".
  read.MemoryAddress = 0xDEADBEEF;
  facts.OutOfMemoryBefore = true;
  lk::String report = sea::ComposeCrashReport(read, facts);
  EXPECT_GE(report.Find("Read/write: read\r\nMemory address: DEADBEEF\r\n"), 0);
  // Find gives a negative result when the text is absent. An address outside all modules drops the
  // line altogether instead of leaving it empty.
  EXPECT_LT(report.Find("Module: "), 0);
  EXPECT_GE(report.Find("Codepage: 1252\r\nA previous out-of-memory condition occurred.\r\n\r\nCPU Registers:"), 0);

  sea::CrashRecord overflow;
  overflow.Code = sea::kStackOverflow;
  // The flag decides, not the list: facts.Modules still holds two entries, yet the section
  // disappears.
  facts.HaveModules = false;
  facts.HaveTimes = false;
  report = sea::ComposeCrashReport(overflow, facts);
  EXPECT_EQ(report.Find("Exception: STACK_OVERFLOW\r\n"), 0);
  EXPECT_LT(report.Find("Read/write"), 0);
  EXPECT_LT(report.Find("Modules:"), 0);
  EXPECT_LT(report.Find("Process/kernel/user time"), 0);

  // A fatal error has its message, no code, address or registers; being
  // itself out of memory, it does not mention the earlier condition.
  sea::CrashRecord fatal;
  fatal.Code = sea::kLibraryFatalCode;
  fatal.Message = "Out Of Memory.\r\nAdvice: close programs";
  // facts still has OutOfMemoryBefore set from the first report, so the missing sentence is due to
  // the fatal message itself.
  report = sea::ComposeCrashReport(fatal, facts);
  EXPECT_EQ(report.Find("Fatal error: Out Of Memory.\r\nAdvice: close programs\r\nProduct: "), 0);
  EXPECT_LT(report.Find("Exception code"), 0);
  EXPECT_LT(report.Find("CPU Registers"), 0);
  EXPECT_LT(report.Find("previous out-of-memory"), 0);
  EXPECT_GE(report.Find("\r\nCall Stack:\r\n"), 0);
}

TEST(CrashReport, IgnoredCodesAndNames) {
  for (uint32_t code : {0x80000003u, 0x80000004u, 0xC0000025u, 0xE06D7363u}) EXPECT_TRUE(sea::IsIgnoredException(code));
  for (uint32_t code : {0xC0000005u, 0xC00000FDu, 0xC0000094u, sea::kLibraryFatalCode})
    EXPECT_FALSE(sea::IsIgnoredException(code));
  EXPECT_STREQ(sea::ExceptionName(0xC0000094), "INT_DIVIDE_BY_ZERO");
  // A code without a known name still gives a printable text.
  EXPECT_STREQ(sea::ExceptionName(0x12345678), "UNKNOWN");
}

TEST(CrashReport, FormFields) {
  // With no address from the user, the sender falls back to the fifth argument. The extra header
  // loses its outer blanks and ends in exactly one line break. The body stays the bare report
  // because there is neither an address nor a comment to add.
  const sea::CrashForm plain = sea::ComposeCrashForm("REPORT", "", "", "setup.exe", "crash@maker", "  X-Route: 2 \r\n");
  EXPECT_STREQ(plain.From.c_str(), "crash@maker");
  EXPECT_STREQ(plain.Subject.c_str(), "Exception - Installer 27.0.5: setup.exe");
  EXPECT_STREQ(plain.Headers.c_str(), "X-Route: 2\r\n");
  EXPECT_STREQ(plain.Body.c_str(), "REPORT");

  const sea::CrashForm full = sea::ComposeCrashForm("REPORT", "me@home", "clicked Next\r\ntwice", "s.exe", "c@m", "");
  EXPECT_STREQ(full.Headers.c_str(), "X-Exception-Email: me@home\r\nReply-To: me@home\r\n");
  // Line breaks inside the comment are kept, since the body may have several lines.
  EXPECT_STREQ(full.Body.c_str(), "REPORT\r\nEmail: me@home\r\n\r\nComments:\r\nclicked Next\r\ntwice");

  // A line break in the address cannot add a header line of its own.
  const sea::CrashForm sneaky = sea::ComposeCrashForm("R", "a@b\r\nBcc: x@y", "", "s.exe", "c@m", "");
  // The carriage return and the line feed each become one space, which explains the two spaces
  // before "Bcc".
  EXPECT_STREQ(sneaky.Headers.c_str(), "X-Exception-Email: a@b  Bcc: x@y\r\nReply-To: a@b  Bcc: x@y\r\n");
}

}  // namespace
