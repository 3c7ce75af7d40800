/*
 * Checks the text that DescribeOs makes from an OsVersion, together with the edition table and the
 * two version predicates it is tested beside. Small builders fill in an OsVersion by hand, so that
 * no result depends on the machine running the tests. One large table goes through the naming
 * branches with and without the edition, and further tests cover the service pack option, the
 * edition codes and the line between the XP and Server 2003 generations. A new version name or
 * edition code needs a row in the matching table.
 */
#include "core/OsDescription.h"

#include <gtest/gtest.h>

namespace lk {
namespace {

// The defaults describe a plain workstation with no suite bits and no edition code, so a row
// spells out only what its branch depends on. Details without a parameter, such as serverR2 or
// mediaCenter, are set on a named object afterwards.
OsVersion Nt(uint32_t major, uint32_t minor, uint8_t productType = kProductWorkstation,
             uint16_t suite = 0, uint32_t productInfo = 0) {
  OsVersion v;
  v.platform = kPlatformNT;
  v.major = major;
  v.minor = minor;
  v.productType = productType;
  v.suiteMask = suite;
  v.productInfo = productInfo;
  return v;
}

// The build number is a parameter here because it tells releases with the same major and minor
// version apart, as with 4.0 build 950 and 4.0 build 1111.
OsVersion Win9x(uint32_t major, uint32_t minor, uint32_t build) {
  OsVersion v;
  v.platform = kPlatformWindows9x;
  v.major = major;
  v.minor = minor;
  v.build = build;
  return v;
}

// Takes and returns the version by value, as WithServicePack does, so the calls can be nested
// around Nt() inside a table row without changing a shared object.
OsVersion With64(OsVersion v) {
  v.is64Bit = true;
  return v;
}

OsVersion WithServicePack(OsVersion v, const char* sp) {
  v.servicePack = sp;
  return v;
}

// Not the only server value: the tests also pass 2, which gets a server name for 5.0 and counts as
// a server for 5.2.
constexpr uint8_t kServer = 3;

// One version with both of its expected texts, so a row shows directly which words belong to the
// edition and which to the name.
struct DescriptionCase {
  const char* name;
  OsVersion version;
  const char* full;       // options 0
  const char* noEdition;  // option 0x2
};

TEST(OsDescriptionTest, DescribesEveryBranch) {
  OsVersion xpMediaCenter = Nt(5, 1);
  xpMediaCenter.mediaCenter = true;
  // Sets the embedded suite bit and two of the flags at once to fix the order in which their words
  // are appended: Embedded, Starter, Tablet PC.
  OsVersion xpAllMetrics = Nt(5, 1, kProductWorkstation, kSuiteEmbedded);
  xpAllMetrics.starter = true;
  xpAllMetrics.tabletPc = true;
  // R2 belongs to the name and stays when the edition is left out, while Enterprise goes.
  OsVersion server2003R2 = Nt(5, 2, kServer, kSuiteEnterprise);
  server2003R2.serverR2 = true;
  OsVersion win32s;
  win32s.platform = kPlatformWin32s;
  win32s.major = 3;
  win32s.minor = 11;

  // Where several suite bits are set, the order of the checks decides, and it differs by version:
  // Enterprise with Datacenter gives "Advanced Server" for 5.0 but "Datacenter" for 6.0. Version
  // 5.2 is XP for a 64-bit workstation and Server 2003 for a server, whereas 10.0 has the same
  // name for both. Leaving out the edition also drops "x64", "OSR2" and "SE", but keeps the
  // service pack. Versions without a name of their own fall back to their numbers, as in "Windows
  // NT 6.5".
  const DescriptionCase cases[] = {
      {"win32s", win32s, "Windows 3.11", "Windows 3.11"},
      {"95", Win9x(4, 0, 950), "Windows 95", "Windows 95"},
      {"95 OSR2", Win9x(4, 0, 1111), "Windows 95 OSR2", "Windows 95"},
      {"98", Win9x(4, 10, 1998), "Windows 98", "Windows 98"},
      {"98 SE", Win9x(4, 10, 2222), "Windows 98 SE", "Windows 98"},
      {"ME", Win9x(4, 90, 3000), "Windows ME", "Windows ME"},
      {"9x other", Win9x(5, 1, 0), "Windows 9x 5.1", "Windows 9x 5.1"},
      {"2000 Pro", Nt(5, 0), "Windows 2000 Professional", "Windows 2000"},
      {"2000 Adv", Nt(5, 0, kServer, kSuiteEnterprise | kSuiteDatacenter),
       "Windows 2000 Advanced Server", "Windows 2000"},
      {"2000 DC", Nt(5, 0, kServer, kSuiteDatacenter), "Windows 2000 Datacenter Server",
       "Windows 2000"},
      {"2000 Server", Nt(5, 0, 2), "Windows 2000 Server", "Windows 2000"},
      {"XP Pro", Nt(5, 1), "Windows XP Professional", "Windows XP"},
      {"XP Home", Nt(5, 1, kProductWorkstation, kSuitePersonal), "Windows XP Home",
       "Windows XP"},
      {"XP MCE", xpMediaCenter, "Windows XP Professional Media Center", "Windows XP"},
      {"XP metrics", xpAllMetrics, "Windows XP Professional Embedded Starter Tablet PC",
       "Windows XP"},
      {"XP x64", With64(Nt(5, 2)), "Windows XP Professional x64", "Windows XP"},
      {"2003", Nt(5, 2, kServer), "Windows Server 2003", "Windows Server 2003"},
      {"2003 x64", With64(Nt(5, 2, kServer)), "Windows Server 2003 x64",
       "Windows Server 2003"},
      {"2003 R2 Ent", server2003R2, "Windows Server 2003 R2 Enterprise",
       "Windows Server 2003 R2"},
      {"2003 DC", Nt(5, 2, kServer, kSuiteDatacenter), "Windows Server 2003 Datacenter",
       "Windows Server 2003"},
      {"2003 Web", Nt(5, 2, kServer, kSuiteBlade), "Windows Server 2003 Web",
       "Windows Server 2003"},
      {"2003 CC", Nt(5, 2, kServer, kSuiteComputeServer),
       "Windows Server 2003 Compute Cluster", "Windows Server 2003"},
      {"Storage 2003", Nt(5, 2, kServer, kSuiteStorageServer), "Windows Storage Server 2003",
       "Windows Storage Server 2003"},
      {"NT 5.3", Nt(5, 3), "Windows NT 5.3", "Windows NT 5.3"},
      {"Vista", Nt(6, 0), "Windows Vista", "Windows Vista"},
      {"Vista Home", Nt(6, 0, kProductWorkstation, kSuitePersonal), "Windows Vista Home",
       "Windows Vista"},
      // A known product type replaces the suite-based details.
      {"Vista Home Premium", Nt(6, 0, kProductWorkstation, kSuitePersonal, 3),
       "Windows Vista Home Premium", "Windows Vista"},
      {"2008", Nt(6, 0, kServer), "Windows Server 2008", "Windows Server 2008"},
      {"2008 DC", Nt(6, 0, kServer, kSuiteDatacenter | kSuiteEnterprise),
       "Windows Server 2008 Datacenter", "Windows Server 2008"},
      {"2008 Ent", Nt(6, 0, kServer, kSuiteEnterprise), "Windows Server 2008 Enterprise",
       "Windows Server 2008"},
      {"2008 Ent typed", Nt(6, 0, kServer, kSuiteEnterprise, 10),
       "Windows Server 2008 Enterprise", "Windows Server 2008"},
      {"7", Nt(6, 1), "Windows 7", "Windows 7"},
      {"2008 R2", Nt(6, 1, kServer, kSuiteDatacenter), "Windows Server 2008 R2 Datacenter",
       "Windows Server 2008 R2"},
      {"8", Nt(6, 2), "Windows 8", "Windows 8"},
      {"2012", Nt(6, 2, kServer), "Windows Server 2012", "Windows Server 2012"},
      {"8.1", Nt(6, 3), "Windows 8.1", "Windows 8.1"},
      {"2012 R2", Nt(6, 3, kServer, 0, 7), "Windows Server 2012 R2 Server Standard",
       "Windows Server 2012 R2"},
      {"10 alpha", Nt(6, 4), "Windows 10 alpha", "Windows 10 alpha"},
      {"NT 6.5", Nt(6, 5), "Windows NT 6.5", "Windows NT 6.5"},
      {"10 Pro", Nt(10, 0, kProductWorkstation, 0, 48), "Windows 10 Professional", "Windows 10"},
      {"10 server", Nt(10, 0, kServer, 0, 8), "Windows 10 Datacenter", "Windows 10"},
      {"NT 4.0", Nt(4, 0), "Windows NT 4.0", "Windows NT 4.0"},
      {"NT 11.2", Nt(11, 2, kProductWorkstation, 0, 48), "Windows NT 11.2 Professional",
       "Windows NT 11.2"},
      // The edition table applies only after version 5.
      {"XP ignores type", Nt(5, 1, kProductWorkstation, 0, 1), "Windows XP Professional",
       "Windows XP"},
      {"XP SP3", WithServicePack(Nt(5, 1), "Service Pack 3"),
       "Windows XP Professional Service Pack 3", "Windows XP Service Pack 3"},
      {"7 Ultimate x64 SP1", WithServicePack(With64(Nt(6, 1, kProductWorkstation, 0, 1)), "Service Pack 1"),
       "Windows 7 Ultimate x64 Service Pack 1", "Windows 7 Service Pack 1"},
      {"leading space kept single", WithServicePack(Nt(5, 0), " Service Pack 4"),
       "Windows 2000 Professional Service Pack 4", "Windows 2000 Service Pack 4"},
      {"trailing space removed", WithServicePack(Nt(6, 1), "Service Pack 1  \t"),
       "Windows 7 Service Pack 1", "Windows 7 Service Pack 1"},
      {"9x service pack text", WithServicePack(Win9x(4, 10, 2222), " A "),
       "Windows 98 SE A", "Windows 98 A"},
  };
  // Both texts come from the same version object, so they can differ only through the option.
  for (const DescriptionCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_STREQ(DescribeOs(c.version, 0).c_str(), c.full);
    EXPECT_STREQ(DescribeOs(c.version, kOsNoEdition).c_str(), c.noEdition);
  }
}

// The two options are separate bits: each removes its own part, and together they leave just the
// name.
TEST(OsDescriptionTest, ServicePackOption) {
  const OsVersion sp3 = WithServicePack(Nt(5, 1), "Service Pack 3");
  EXPECT_STREQ(DescribeOs(sp3, kOsNoServicePack).c_str(), "Windows XP Professional");
  EXPECT_STREQ(DescribeOs(sp3, kOsNoServicePack | kOsNoEdition).c_str(), "Windows XP");
  // An empty service-pack text leaves no trailing space.
  EXPECT_STREQ(DescribeOs(Nt(10, 0), 0).c_str(), "Windows 10");
}

TEST(OsDescriptionTest, EveryEditionOfTheTable) {
  struct EditionCase {
    uint32_t productInfo;
    const char* text;
  };
  // The codes run without a break from 1 to 50 and then only touch the edges of the later groups.
  // Codes without a text, such as 19, 34 and 50, stand between ones that have it, so a table
  // shifted by one entry would fail at once. Zero, 65 and 0xABCDABCD check that a code outside the
  // table is not used as an index into it.
  const EditionCase editions[] = {
      {1, " Ultimate"}, {2, " Home Basic"}, {3, " Home Premium"}, {4, " Enterprise"},
      {5, " Home Basic N"}, {6, " Business"}, {7, " Server Standard"}, {8, " Datacenter"},
      {9, " Small Business Server"}, {10, " Enterprise"}, {11, " Starter"},
      {12, " Datacenter (core)"}, {13, " Server Standard (core)"}, {14, " Enterprise (core)"},
      {15, " Enterprise for Itanium"}, {16, " Business N"}, {17, " Web Server"},
      {18, " Cluster Server"}, {19, ""}, {20, " Storage Server Express"},
      {21, " Storage Server Standard"}, {22, " Storage Server Workgroup"},
      {23, " Storage Server Enterprise"}, {24, " for Windows Essential Server Solutions"},
      {25, " Small Business Server Premium"}, {26, " Home Premium N"}, {27, " Enterprise N"},
      {28, " Ultimate N"}, {29, " Web Server (core)"},
      {30, " Essential Business Server Management Server"},
      {31, " Essential Business Server Security Server"},
      {32, " Essential Business Server Messaging Server"}, {33, " Server Foundation"},
      {34, ""}, {35, " for Windows Essential Server Solutions (without Hyper-V)"},
      {36, " Server Standard (without Hyper-V)"}, {37, " Server Datacenter (without Hyper-V)"},
      {38, " Server Enterprise (without Hyper-V)"},
      {39, " Server Datacenter (without Hyper-V) (core)"},
      {40, " Server Standard (without Hyper-V) (core)"},
      {41, " Server Enterprise (without Hyper-V) (core)"}, {42, " Hyper-V Server"},
      {43, " Storage Server Express (core)"}, {44, " Storage Server Standard (core)"},
      {45, " Storage Server Workgroup (core)"}, {46, " Storage Server Enterprise (core)"},
      {47, " Starter N"}, {48, " Professional"}, {49, " Professional N"}, {50, ""},
      {56, " MultiPoint Server"}, {57, " MultiPoint Server (core)"}, {58, ""},
      {63, " Small Business Server Premium (core)"}, {64, " Cluster Server (without Hyper-V)"},
      {0, ""}, {65, ""}, {0xABCDABCD, ""},
  };
  for (const EditionCase& e : editions) {
    SCOPED_TRACE(e.productInfo);
    // EXPECT_STREQ tells a null pointer from an empty string, so a code without an edition has to
    // give "" and not null.
    EXPECT_STREQ(OsEditionText(e.productInfo), e.text);
    // Each text brings its own leading space and is appended directly to the name. Code 48 gives
    // "Windows 10 Professional", and an empty text leaves "Windows 10" with no space at the end.
    const String expected = String("Windows 10") + e.text;
    EXPECT_STREQ(DescribeOs(Nt(10, 0, kProductWorkstation, 0, e.productInfo), 0).c_str(),
                 expected.c_str());
  }
}

TEST(OsDescriptionTest, Server2003Generation) {
  // The numbers alone would pass as Vista; only the platform keeps this version out, so the check
  // must not rest on major and minor alone.
  OsVersion nine = Win9x(6, 0, 0);
  struct Case {
    const char* name;
    OsVersion version;
    bool expected;
  };
  // Version 5.2 is the one place where the product type decides: the workstation is still XP and
  // gives false, while types 2 and 3 give true. From 5.3 on a plain workstation is enough, and
  // below 5.2 even a server is not, as the NT 4 row shows.
  const Case cases[] = {
      {"XP", Nt(5, 1), false},
      {"XP x64 workstation", With64(Nt(5, 2)), false},
      {"2003 server", Nt(5, 2, kServer), true},
      {"2003 domain controller", Nt(5, 2, 2), true},
      {"5.3", Nt(5, 3), true},
      {"Vista", Nt(6, 0), true},
      {"10", Nt(10, 0), true},
      {"NT 4 server", Nt(4, 0, kServer), false},
      {"9x with high version", nine, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IsServer2003GenerationOrLater(c.version), c.expected);
  }
  // The platform field decides here: 5.1 on NT passes and 4.10 on 9x does not.
  EXPECT_TRUE(IsNtPlatform(Nt(5, 1)));
  EXPECT_FALSE(IsNtPlatform(Win9x(4, 10, 0)));
}

}  // namespace
}  // namespace lk
