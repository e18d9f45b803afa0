// The proxy decisions that need no network: the bypass lists of both
// systems, the choice from a WinHTTP proxy list, and reading a proxy setting.
#include <gtest/gtest.h>

#include "net/ProxyResolver.h"
#include "platform/Proxy.h"

namespace {

using platform::NoProxyMatches;
using platform::ProxyForScheme;
using platform::WindowsBypassMatches;

TEST(ProxyRulesTest, NoProxyMatchesHostsDomainsAndPorts) {
  const std::string list = " .corp.example, Files.Example:8443,127.0.0.1 ";
  EXPECT_TRUE(NoProxyMatches(list, "corp.example", 443));
  EXPECT_TRUE(NoProxyMatches(list, "a.b.CORP.example", 80));
  EXPECT_FALSE(NoProxyMatches(list, "notcorp.example", 443));  // a suffix, but not a domain below
  EXPECT_TRUE(NoProxyMatches(list, "files.example", 8443));
  EXPECT_FALSE(NoProxyMatches(list, "files.example", 443));
  EXPECT_TRUE(NoProxyMatches(list, "127.0.0.1", 47810));
  EXPECT_FALSE(NoProxyMatches(list, "127.0.0.10", 47810));
  EXPECT_TRUE(NoProxyMatches("*", "anything.example", 80));
  EXPECT_FALSE(NoProxyMatches("", "anything.example", 80));
}

TEST(ProxyRulesTest, WindowsBypassListHasWildcardsAndLocal) {
  const std::string list = "*.intra.example; 10.*;<local> ,http://mirror.example:8080";
  EXPECT_TRUE(WindowsBypassMatches(list, "wiki.INTRA.example", 443));
  EXPECT_FALSE(WindowsBypassMatches(list, "intra.example", 443));  // "*." asks for a name below
  EXPECT_TRUE(WindowsBypassMatches(list, "10.1.2.3", 80));
  EXPECT_FALSE(WindowsBypassMatches(list, "110.1.2.3", 80));
  EXPECT_TRUE(WindowsBypassMatches(list, "fileserver", 80));
  EXPECT_FALSE(WindowsBypassMatches(list, "fileserver.example", 80));
  EXPECT_TRUE(WindowsBypassMatches(list, "mirror.example", 8080));
  EXPECT_FALSE(WindowsBypassMatches(list, "mirror.example", 443));
}

TEST(ProxyRulesTest, WinHttpListGivesTheSchemesEntry) {
  EXPECT_EQ(ProxyForScheme("proxy.corp:8080", "https"), "proxy.corp:8080");
  const std::string named = "HTTP=plain.corp:80; https=secure.corp:8443";
  EXPECT_EQ(ProxyForScheme(named, "http"), "plain.corp:80");
  EXPECT_EQ(ProxyForScheme(named, "https"), "secure.corp:8443");
  EXPECT_EQ(ProxyForScheme("http=plain.corp:80", "https"), "");
  EXPECT_EQ(ProxyForScheme("first.corp:1 second.corp:2", "http"), "first.corp:1");
}

TEST(ProxyRulesTest, SettingSplitsOffDecodedCredentials) {
  const ProxyRoute full = ProxyRoute::Parse("http://in%40side:p%3Ass@proxy.corp:3128");
  EXPECT_EQ(full.proxy, "http://proxy.corp:3128/");
  EXPECT_EQ(full.user, "in@side");
  EXPECT_EQ(full.password, "p:ss");
  const ProxyRoute bare = ProxyRoute::Parse("proxy.corp:3128");
  EXPECT_EQ(bare.proxy, "http://proxy.corp:3128/");
  EXPECT_TRUE(bare.user.empty());
  EXPECT_TRUE(ProxyRoute::Parse("").proxy.empty());
  EXPECT_TRUE(ProxyRoute::Parse("http://[broken").proxy.empty());
}

}  // namespace
