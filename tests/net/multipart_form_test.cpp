#include "net/MultipartForm.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(MultipartForm, RequestBytes) {
  net::Url url;
  ASSERT_TRUE(net::ParseUrl("http://127.0.0.1:8123/cgi/formmail.php", url));
  const net::FormField fields[] = {{"from", "crash@example.com"}, {"body", "line 1\r\nline 2"}};
  const std::string body =
      "--AaB03x\r\nContent-Disposition: form-data; name=\"from\"\r\n\r\ncrash@example.com\r\n"
      "--AaB03x\r\nContent-Disposition: form-data; name=\"body\"\r\n\r\nline 1\r\nline 2\r\n"
      "--AaB03x--\r\n";
  const std::string expected = "POST /cgi/formmail.php HTTP/1.1\r\nHost: 127.0.0.1:8123\r\n"
                               "User-Agent: Orvik-T 13.1\r\n"
                               "Content-Type: multipart/form-data; boundary=AaB03x\r\n"
                               "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body + "\r\n";
  const lk::String request = net::ComposeFormRequest(url, fields, 2, false);
  EXPECT_EQ(std::string(request.c_str(), request.Length()), expected);

  const lk::String quiet = net::ComposeFormRequest(url, fields, 2, true);
  EXPECT_EQ(std::string(quiet.c_str()).find("User-Agent"), std::string::npos);
}

TEST(MultipartForm, BoundaryOccursInNoValue) {
  const net::FormField plain[] = {{"body", "text"}};
  EXPECT_STREQ(net::ChooseBoundary(plain, 1).c_str(), "AaB03x");

  // A value holding the usual boundary and its first variant: a form built
  // with either would end that field early.
  const net::FormField tricky[] = {{"body", "a\r\n--AaB03x\r\nb"}, {"comments", "AaB03x1 and --AaB03x--"}};
  const lk::String boundary = net::ChooseBoundary(tricky, 2);
  EXPECT_STREQ(boundary.c_str(), "AaB03x2");
  const lk::String body = net::ComposeFormBody(tricky, 2, boundary);
  // Exactly three delimiter lines: two fields and the end.
  int delimiters = 0;
  for (int32_t pos = body.Find("--AaB03x2"); pos >= 0; pos = body.Find("--AaB03x2", pos + 1)) ++delimiters;
  EXPECT_EQ(delimiters, 3);
}

}  // namespace
