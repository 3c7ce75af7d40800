/*
 * Builds a readable Windows name from an OsVersion record, using only the fields of that record.
 * DescribeOs starts the text and picks a helper by platform and major version; the helper appends
 * the product name to the same String, with edition words drawn from suite bits and flags.
 * DescribeOs then adds the edition from the table, the x64 mark and the service pack, in that
 * order. Appended words bring their own leading space, so a part that does not apply leaves no
 * gap.
 */
#include "core/OsDescription.h"

namespace lk {

namespace {

// The text starts with a space because it is appended directly after the product name.
struct Edition {
  uint32_t productInfo;
  const char* text;
};

// The codes have gaps, such as 19 and 34, so a row's position says nothing about its code and the
// table must be searched, not indexed.
const Edition kEditions[] = {
    {1, " Ultimate"},
    {2, " Home Basic"},
    {3, " Home Premium"},
    {4, " Enterprise"},
    {5, " Home Basic N"},
    {6, " Business"},
    {7, " Server Standard"},
    {8, " Datacenter"},
    {9, " Small Business Server"},
    {10, " Enterprise"},
    {11, " Starter"},
    {12, " Datacenter (core)"},
    {13, " Server Standard (core)"},
    {14, " Enterprise (core)"},
    {15, " Enterprise for Itanium"},
    {16, " Business N"},
    {17, " Web Server"},
    {18, " Cluster Server"},
    {20, " Storage Server Express"},
    {21, " Storage Server Standard"},
    {22, " Storage Server Workgroup"},
    {23, " Storage Server Enterprise"},
    {24, " for Windows Essential Server Solutions"},
    {25, " Small Business Server Premium"},
    {26, " Home Premium N"},
    {27, " Enterprise N"},
    {28, " Ultimate N"},
    {29, " Web Server (core)"},
    {30, " Essential Business Server Management Server"},
    {31, " Essential Business Server Security Server"},
    {32, " Essential Business Server Messaging Server"},
    {33, " Server Foundation"},
    {35, " for Windows Essential Server Solutions (without Hyper-V)"},
    {36, " Server Standard (without Hyper-V)"},
    {37, " Server Datacenter (without Hyper-V)"},
    {38, " Server Enterprise (without Hyper-V)"},
    {39, " Server Datacenter (without Hyper-V) (core)"},
    {40, " Server Standard (without Hyper-V) (core)"},
    {41, " Server Enterprise (without Hyper-V) (core)"},
    {42, " Hyper-V Server"},
    {43, " Storage Server Express (core)"},
    {44, " Storage Server Standard (core)"},
    {45, " Storage Server Workgroup (core)"},
    {46, " Storage Server Enterprise (core)"},
    {47, " Starter N"},
    {48, " Professional"},
    {49, " Professional N"},
    {56, " MultiPoint Server"},
    {57, " MultiPoint Server (core)"},
    {63, " Small Business Server Premium (core)"},
    {64, " Cluster Server (without Hyper-V)"},
};

bool Has(const OsVersion& v, uint16_t bit) { return (v.suiteMask & bit) != 0; }
bool IsWorkstation(const OsVersion& v) { return v.productType == kProductWorkstation; }

// Minor versions are matched as ranges, while the OSR2 and SE builds must match exactly, so
// v.build has to hold the bare build number. Version 4.10 with build 2222 gives "98 SE", or "98"
// without details.
void Describe9x(const OsVersion& v, bool details, String& text) {
  if (v.major != 4) {
    text.AppendFormat("9x %u.%u", v.major, v.minor);
  } else if (v.minor < 10) {
    text.Append("95");
    if (details && v.build == 1111) text.Append(" OSR2");
  } else if (v.minor < 90) {
    text.Append("98");
    if (details && v.build == 2222) text.Append(" SE");
  } else {
    text.Append("ME");
  }
}

// The suite details of the 2008 servers apply only when the edition is not
// known from the product type, which names it more precisely.
void AppendServer2008Details(const OsVersion& v, String& text) {
  if (v.productInfo != 0) return;
  // One word at most is added, and Datacenter wins when both bits are set.
  if (Has(v, kSuiteDatacenter)) {
    text.Append(" Datacenter");
  } else if (Has(v, kSuiteEnterprise)) {
    text.Append(" Enterprise");
  }
}

void DescribeNt5(const OsVersion& v, bool details, String& text) {
  switch (v.minor) {
    case 0:
      text.Append("2000");
      if (!details) return;
      if (IsWorkstation(v)) {
        text.Append(" Professional");
      } else if (Has(v, kSuiteEnterprise)) {
        text.Append(" Advanced Server");
      } else if (Has(v, kSuiteDatacenter)) {
        text.Append(" Datacenter Server");
      } else {
        text.Append(" Server");
      }
      return;
    case 1:
      text.Append("XP");
      if (!details) return;
      // Home or Professional comes first; the words below are independent and add up, as in "XP
      // Professional Tablet PC".
      text.Append(Has(v, kSuitePersonal) ? " Home" : " Professional");
      if (Has(v, kSuiteEmbedded)) text.Append(" Embedded");
      if (v.mediaCenter) text.Append(" Media Center");
      if (v.starter) text.Append(" Starter");
      if (v.tabletPc) text.Append(" Tablet PC");
      return;
    case 2:
      // Version 5.2 is shared by Server 2003 and the 64-bit XP, so this test must come before the
      // server names. With details, DescribeOs completes the name to "Windows XP Professional
      // x64".
      if (IsWorkstation(v) && v.is64Bit) {
        text.Append(details ? "XP Professional" : "XP");
        return;
      }
      text.Append(Has(v, kSuiteStorageServer) ? "Storage Server 2003" : "Server 2003");
      // R2 belongs to the product name, so it is added before the details check and stays when
      // editions are turned off.
      if (v.serverR2) text.Append(" R2");
      if (!details) return;
      if (Has(v, kSuiteEnterprise)) {
        text.Append(" Enterprise");
      } else if (Has(v, kSuiteDatacenter)) {
        text.Append(" Datacenter");
      } else if (Has(v, kSuiteBlade)) {
        text.Append(" Web");
      } else if (Has(v, kSuiteComputeServer)) {
        text.Append(" Compute Cluster");
      }
      return;
    default:
      text.AppendFormat("NT 5.%u", v.minor);
      return;
  }
}

// The edition usually comes from the table after this returns. Suite bits are used only while
// productInfo is 0, otherwise the edition could appear twice.
void DescribeNt6(const OsVersion& v, bool details, String& text) {
  const bool workstation = IsWorkstation(v);
  switch (v.minor) {
    case 0:
      if (workstation) {
        text.Append("Vista");
        // Without the productInfo test, code 3 would read "Vista Home Home Premium".
        if (details && v.productInfo == 0 && Has(v, kSuitePersonal)) text.Append(" Home");
      } else {
        text.Append("Server 2008");
        if (details) AppendServer2008Details(v, text);
      }
      return;
    case 1:
      if (workstation) {
        text.Append("7");
      } else {
        text.Append("Server 2008 R2");
        if (details) AppendServer2008Details(v, text);
      }
      return;
    case 2:
      text.Append(workstation ? "8" : "Server 2012");
      return;
    case 3:
      text.Append(workstation ? "8.1" : "Server 2012 R2");
      return;
    case 4:
      // Early previews of Windows 10 reported 6.4; major version 10 is handled in DescribeOs.
      text.Append("10 alpha");
      return;
    default:
      text.AppendFormat("NT 6.%u", v.minor);
      return;
  }
}

}  // namespace

// An unlisted code gives an empty text, never null, so the result can be appended unchecked.
const char* OsEditionText(uint32_t productInfo) {
  for (const Edition& e : kEditions) {
    if (e.productInfo == productInfo) return e.text;
  }
  return "";
}

bool IsNtPlatform(const OsVersion& version) { return version.platform == kPlatformNT; }

bool IsServer2003GenerationOrLater(const OsVersion& v) {
  if (!IsNtPlatform(v)) return false;
  if (v.major >= 6) return true;
  if (v.major != 5) return false;
  if (v.minor >= 3) return true;
  // The 64-bit XP also reports 5.2 but is a workstation, so it does not count. From 5.3 on the
  // product type no longer matters, and Vista passes.
  return v.minor == 2 && !IsWorkstation(v);
}

// Version 6.1 on a 64-bit workstation with productInfo 48 and "Service Pack 1" gives "Windows 7
// Professional x64 Service Pack 1". With kOsNoEdition the same record gives "Windows 7 Service
// Pack 1", since that option drops the x64 mark too.
String DescribeOs(const OsVersion& v, uint32_t options) {
  const bool details = (options & kOsNoEdition) == 0;
  String text("Windows ");
  switch (v.platform) {
    case kPlatformWin32s:
      text.AppendFormat("%u.%u", v.major, v.minor);
      break;
    case kPlatformWindows9x:
      Describe9x(v, details, text);
      break;
    case kPlatformNT:
      if (v.major == 5) {
        DescribeNt5(v, details, text);
      } else if (v.major == 6) {
        DescribeNt6(v, details, text);
      } else if (v.major == 10) {
        text.Append("10");
      } else {
        text.AppendFormat("NT %u.%u", v.major, v.minor);
      }
      break;
    default:
      break;
  }
  // Versions up to 5 already got their edition words from the suite bits in their helpers.
  if (details && v.major > 5) text.Append(OsEditionText(v.productInfo));
  if (details && v.is64Bit) text.Append(" x64");
  if ((options & kOsNoServicePack) == 0 && !v.servicePack.IsEmpty()) {
    // Adds the separator only when the service pack text does not bring its own space, so both
    // spellings give the same result.
    if (v.servicePack[0] != ' ') text.AppendChar(' ');
    text.Append(v.servicePack);
  }
  // An unknown platform adds no name, which would leave the space after "Windows" at the end.
  text.TrimTrailing();
  return text;
}

}  // namespace lk
