/*
 * Checks the installer's one web request per process against a small server on this machine, and
 * the firewall entry that goes with it. StartNotification puts the version into the address and
 * sends the request from a thread, first through the system's functions and, if these fail on an
 * http address, through the installer's own client. The tests swap either transport for a stub.
 * Results may be read only after JoinNotification, and a second request in the same process needs
 * a reset first.
 */
#include "installer/win/Notification.h"

#include <gtest/gtest.h>

#include <string>

#include "installer/win/ExitInstaller.h"
#include "installer/win/NotificationFirewall.h"
#include "tests/net/win/LoopbackServer.h"

namespace {

using nettest::LoopbackServer;

const char kReply[] = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";

class Notification : public ::testing::Test {
 protected:
  void SetUp() override {
    ::CoInitialize(nullptr);
    // The transports are process-wide, so the real ones are kept here and put back in TearDown
    // after a test has replaced them.
    saved_ = sea::win::NotificationTransportsForTesting();
    sea::win::ResetNotificationForTesting();
  }
  void TearDown() override {
    sea::win::ResetNotificationForTesting();
    sea::win::NotificationTransportsForTesting() = saved_;
    ::CoUninitialize();
  }
  sea::win::NotificationTransports saved_;
};

// Returning false reports a failed request, which makes the notification turn to its own client.
bool Refuse(const lk::String&, uint32_t) { return false; }

int g_ownCalls = 0;
bool CountOwn(const lk::String&, uint32_t) {
  ++g_ownCalls;
  return false;
}

TEST_F(Notification, SystemFunctionsRequestTheAddressWithTheVersion) {
  LoopbackServer server(kReply);
  sea::win::StartNotification(server.Address("/n?v=%version%&again=%version%").c_str(), "2.5");
  // The exit joins the thread and removes the firewall entry.
  EXPECT_EQ(sea::win::ExitSteps().JoinNotification, &sea::win::JoinNotification);
  EXPECT_EQ(sea::win::ExitSteps().RemoveFirewallEntry, &sea::win::RemoveNotificationFirewallEntry);
  sea::win::JoinNotification();
  // Exactly one request also shows that the own client stays idle once the system's functions have
  // succeeded.
  ASSERT_EQ(server.Requests().size(), 1u);
  EXPECT_EQ(server.Requests()[0].rfind("GET /n?v=2.5&again=2.5 HTTP/1.1\r\n", 0), 0u) << server.Requests()[0];
}

TEST_F(Notification, OwnClientTriesOnceWhenTheSystemFails) {
  sea::win::NotificationTransportsForTesting().System = Refuse;
  LoopbackServer server(kReply);
  sea::win::StartNotification(server.Address("/u?v=%version%").c_str(), "1.0");
  sea::win::JoinNotification();
  ASSERT_EQ(server.Requests().size(), 1u);
  EXPECT_EQ(server.Requests()[0], "GET /u?v=1.0 HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server.Port()) +
                                      "\r\nUser-Agent: Brisolt Setup\r\nConnection: close\r\n\r\n");
}

TEST_F(Notification, NothingForAnEmptyAddressAndNoSecondClientForOtherSchemes) {
  sea::win::NotificationTransportsForTesting().System = Refuse;
  sea::win::NotificationTransportsForTesting().Own = CountOwn;
  g_ownCalls = 0;
  sea::win::StartNotification("", "1.0");
  sea::win::JoinNotification();
  EXPECT_EQ(g_ownCalls, 0);
  // An empty address does not count as the process's notification.
  sea::win::StartNotification("ftp://127.0.0.1/x", "1.0");
  sea::win::JoinNotification();
  EXPECT_EQ(g_ownCalls, 0);
  // The ftp address did count as the notification, so without this reset the next start would do
  // nothing.
  sea::win::ResetNotificationForTesting();
  // The scheme in capitals must still be taken as http, so the own client is called once.
  sea::win::StartNotification("HTTP://127.0.0.1:1/x", "1.0");
  sea::win::JoinNotification();
  EXPECT_EQ(g_ownCalls, 1);
  // One notification per process.
  sea::win::StartNotification("http://127.0.0.1:1/y", "1.0");
  sea::win::JoinNotification();
  EXPECT_EQ(g_ownCalls, 1);
}

}  // namespace

namespace {

// Wine has no firewall that could let the program through: this shows that
// the firewall's interfaces are reached and accept both calls.
TEST_F(Notification, FirewallEntryIsAddedAndRemoved) {
  char path[MAX_PATH] = {};
  ::GetModuleFileNameA(nullptr, path, MAX_PATH);
  EXPECT_TRUE(sea::win::AddAuthorizedApplication(path, sea::win::kNotificationFirewallName));
  EXPECT_TRUE(sea::win::RemoveAuthorizedApplication(path));
}

}  // namespace
