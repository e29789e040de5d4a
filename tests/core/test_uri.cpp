// WebUri parsing and printing, uri helpers and make_sip_url.

#include <gtest/gtest.h>

#include "core/str.h"
#include "core/uri.h"

namespace {

TEST(WebUri, ParseAndPrint) {
  struct Case {
    const char* text;
    // The first flag lets the parser work out a missing scheme: port 69 gives tftp, 443 gives
    // https, no port gives http. The second fills in the default port of the scheme. With both
    // off, the missing parts stay empty and the port 0.
    bool guess, def;
    const char *scheme, *user, *password, *host;
    int port;
    // The path is the directory part, without a leading slash but with a closing one; what follows
    // the last slash is the file name. So "/dir/sub/page.htm" splits into "dir/sub/" and
    // "page.htm".
    const char *path, *file, *query, *fragment, *printed;
  };
  const Case cases[] = {
      {"http://example.com/dir/sub/page.htm?a=1&b=2#top", true, true, "http", "", "", "example.com", 80,
       "dir/sub/", "page.htm", "a=1&b=2", "top", "http://example.com:80/dir/sub/page.htm?a=1&b=2#top"},
      {"https://user:pw@h.example:8443/x", false, false, "https", "user", "pw", "h.example", 8443, "", "x", "",
       "", "https://user:pw@h.example:8443/x"},
      {"http://[2001:db8::1]:8080/cfg/", false, false, "http", "", "", "2001:db8::1", 8080, "cfg/", "", "", "",
       "http://[2001:db8::1]:8080/cfg/"},
      {"https://[::1]/", true, true, "https", "", "", "::1", 443, "", "", "", "", "https://[::1]:443/"},
      {"tftp://10.0.0.1/phone.cfg", false, true, "tftp", "", "", "10.0.0.1", 69, "", "phone.cfg", "", "",
       "tftp://10.0.0.1:69/phone.cfg"},
      {"10.0.0.1:69/phone.cfg", true, false, "tftp", "", "", "10.0.0.1", 69, "", "phone.cfg", "", "",
       "tftp://10.0.0.1:69/phone.cfg"},
      {"prov.example.com:443/a.xml", true, false, "https", "", "", "prov.example.com", 443, "", "a.xml", "", "",
       "https://prov.example.com:443/a.xml"},
      {"prov.example.com/a.xml", true, true, "http", "", "", "prov.example.com", 80, "", "a.xml", "", "",
       "http://prov.example.com:80/a.xml"},
      {"prov.example.com/a.xml", false, false, "", "", "", "prov.example.com", 0, "", "a.xml", "", "",
       "prov.example.com/a.xml"},
      {"file:///xml/gui/state.xml#var:x=1", true, true, "file", "", "", "", 0, "xml/gui/", "state.xml", "",
       "var:x=1", "file:///xml/gui/state.xml#var:x=1"},
      {"qelt://mb_exit", false, true, "qelt", "", "", "mb_exit", 80, "", "", "", "", "qelt://mb_exit:80/"},
      {"  http://h/  ", false, false, "http", "", "", "h", 0, "", "", "", "", "http://h/"},
      {"http://h:99999/", false, false, "http", "", "", "h", 0, "", "", "", "", "http://h/"},
      {"http://a@b@h/", false, false, "http", "a@b", "", "h", 0, "", "", "", "", "http://a@b@h/"},
      {"http://h/a.b/c.tar.gz", false, false, "http", "", "", "h", 0, "a.b/", "c.tar.gz", "", "",
       "http://h/a.b/c.tar.gz"},
      {"http://h/name.", false, false, "http", "", "", "h", 0, "", "name.", "", "", "http://h/name."},
  };
  for (const Case& c : cases) {
    WebUri u(c.text, c.guess, c.def);
    SCOPED_TRACE(c.text);
    EXPECT_STREQ(u.GetScheme().c_str(), c.scheme);
    EXPECT_STREQ(u.GetUser().c_str(), c.user);
    // In "a@b@h" the last '@' ends the user part, so the user is "a@b" and the host "h".
    EXPECT_STREQ(u.GetPassword().c_str(), c.password);
    // An IPv6 host is stored without its brackets, and printing puts them back.
    EXPECT_STREQ(u.GetHost().c_str(), c.host);
    // A port out of range, such as 99999, counts as none and is left out of the printed form.
    EXPECT_EQ(u.GetPort(), c.port);
    EXPECT_STREQ(u.GetPath().c_str(), c.path);
    EXPECT_STREQ(u.GetFileName().c_str(), c.file);
    EXPECT_STREQ(u.GetQuery().c_str(), c.query);
    EXPECT_STREQ(u.GetFragment().c_str(), c.fragment);
    EXPECT_STREQ(u.ToString().c_str(), c.printed);
    EXPECT_TRUE(u.IsSet());
    // The printed form parses back to an equal URI.
    EXPECT_TRUE(WebUri(u.ToString(), c.guess, c.def) == u);
  }
}

TEST(WebUri, EmptyAndClear) {
  // Even with both flags on, an empty text gets no scheme and no port.
  WebUri empty("", true, true);
  EXPECT_FALSE(empty.IsSet());
  EXPECT_TRUE(empty.IsEmpty());
  EXPECT_TRUE(empty.ToString().empty());

  WebUri u("http://h/x.htm", true, true);
  u.SetTrusted();
  // With true, the parts go but the trusted mark stays; it also outlives the new parse below. The
  // plain Clear() drops both.
  u.Clear(true);
  EXPECT_TRUE(u.IsEmpty());
  EXPECT_TRUE(u.IsTrusted());
  u.Reparse("https://h2/", true, true);
  EXPECT_TRUE(u.IsTrusted());
  EXPECT_EQ(u.GetPort(), 443);
  u.Clear();
  EXPECT_FALSE(u.IsTrusted());
}

TEST(WebUri, PartsAndTexts) {
  WebUri u("http://[fe80::1]:8080/a%20b/file%20name.xml?q=1#frag", false, false);
  EXPECT_TRUE(u.IsIpv6Host());
  EXPECT_STREQ(u.GetHostPort().c_str(), "[fe80::1]:8080");
  EXPECT_STREQ(u.GetAuthority().c_str(), "[fe80::1]:8080");
  EXPECT_STREQ(u.GetPathQuery().c_str(), "a%20b/file%20name.xml?q=1");
  EXPECT_STREQ(u.GetPathQueryFragment().c_str(), "a%20b/file%20name.xml?q=1#frag");
  // The file name is decoded here but the directory is not: "a%20b/" stays while "file%20name.xml"
  // gets its blank.
  EXPECT_STREQ(u.GetFullPath().c_str(), "a%20b/file name.xml");
  EXPECT_STREQ(u.GetFileName(true).c_str(), "file name.xml");
  EXPECT_STREQ(u.GetBaseName().c_str(), "file%20name");
  // The flag leaves the fragment out.
  EXPECT_STREQ(u.ToString(true).c_str(), "http://[fe80::1]:8080/a%20b/file%20name.xml?q=1");

  // The setters take raw text and encode it. The '@' of the password becomes %40, so it can't be
  // read as the end of the user part.
  u.SetUser("a b");
  u.SetPassword("p@ss");
  EXPECT_STREQ(u.GetAuthority().c_str(), "a%20b:p%40ss@[fe80::1]:8080");
  EXPECT_STREQ(u.GetPassword(true).c_str(), "p@ss");
  // Once user and password are both empty, the '@' goes as well.
  u.SetUser("");
  u.SetPassword("");
  EXPECT_STREQ(u.GetAuthority().c_str(), "[fe80::1]:8080");

  u.SetHost("[::2]");
  EXPECT_STREQ(u.GetHost().c_str(), "::2");
  u.SetHost("example.com");
  EXPECT_FALSE(u.IsIpv6Host());
  // Port 0 stands for no port, so the colon disappears too.
  u.SetPort(0);
  EXPECT_STREQ(u.GetHostPort().c_str(), "example.com");

  // The leading slash is dropped and the blank encoded; AppendPath then adds the closing slash
  // itself.
  u.SetPath("/x y/z/");
  u.AppendPath("more");
  EXPECT_STREQ(u.GetPath().c_str(), "x%20y/z/more/");
  u.SetFileName("new file.tar.gz");
  // The last dot divides the name, so "new file.tar.gz" has the extension "gz" and the base
  // "new%20file.tar".
  EXPECT_STREQ(u.GetBaseName().c_str(), "new%20file.tar");
  EXPECT_STREQ(u.GetExtension().c_str(), "gz");
  // The flag takes the name as already encoded, so %41 is kept and reads back as A.
  u.SetFileName("raw%41", true);
  EXPECT_STREQ(u.GetFileName(true).c_str(), "rawA");
  u.SetQuery("");
  u.AddQueryParameter("mac", "00/11 22");
  u.AddQueryParameter("empty", "");
  u.AddQueryParameter("n", "v");
  // A parameter with an empty value is written without '=', and '&' goes in only between
  // parameters. Escapes use lowercase hex.
  EXPECT_STREQ(u.GetQuery().c_str(), "mac=00%2f11%2022&empty&n=v");
}

TEST(WebUri, SchemesLocalAndMerge) {
  struct Case {
    const char* text;
    bool known, local, https;
    int port_after_normalize;
  };
  const Case cases[] = {
      {"http://h/", true, false, false, 80},      {"HTTPS://h/", true, false, true, 443},
      {"tftp://h/x", true, false, false, 69},     {"file:///x", true, true, false, 0},
      {"qelt://mb_exit", true, false, false, 80}, {"ftp://h/", false, false, false, 0},
      {"http://127.0.0.1/", true, true, false, 80}, {"http://LOCALHOST/", true, true, false, 80},
      {"http://[::1]:81/", true, true, false, 81},
  };
  for (const Case& c : cases) {
    WebUri u(c.text, false, false);
    // A scheme counts only if it is a known one: "ftp" is present in the text, yet the answer is
    // false.
    EXPECT_EQ(u.HasScheme(), c.known) << c.text;
    // Local means the file scheme or a loopback host, written as a number or a name, whatever its
    // case.
    EXPECT_EQ(u.IsLocal(), c.local) << c.text;
    EXPECT_EQ(u.IsHttps(), c.https) << c.text;
    // This call changes the URI, so it has to follow the checks above. It fills in a missing port,
    // leaves the given 81 alone, and has none to give to a file URI or an unknown scheme.
    EXPECT_EQ(u.NormalizeScheme(true), c.known) << c.text;
    EXPECT_EQ(u.GetPort(), c.port_after_normalize) << c.text;
  }

  WebUri base("https://u@base.example:444/dir/", false, false);
  WebUri over("http://other/f.cfg?x=1", false, false);
  // The parts that are set in the argument win: scheme, host, file name and query. It has no user,
  // port or path, so "u", 444 and "dir/" stay, which leaves http with the port of the https
  // address.
  base.Merge(over);
  EXPECT_STREQ(base.ToString().c_str(), "http://u@other:444/dir/f.cfg?x=1");
  WebUri a("http://h/x", true, true), b("HTTP://H/X", true, true), c("http://h/y", true, true);
  // Scheme, host and file name compare without case, but the password below does not.
  EXPECT_TRUE(a == b);
  EXPECT_TRUE(a != c);
  EXPECT_TRUE(WebUri("http://u:pw@h/", true, true) != WebUri("http://u:PW@h/", true, true));
  WebUri copy(a);
  // Changing the copy must leave the source as it was; the check on a's fragment proves it.
  copy.SetFragment("f");
  EXPECT_TRUE(copy != a);
  EXPECT_TRUE(a.GetFragment().empty());
}

TEST(WebUri, Replace) {
  struct Case {
    const char* text;
    const char* find;
    const char* replace;
    int part;
    bool replaced;
    const char* result;
  };
  const Case cases[] = {
      {"http://{h}/x", "{h}", "prov.example", WebUri::kHost, true, "http://prov.example:80/x"},
      {"http://h/{lang}/x", "{lang}", "de", WebUri::kPath, true, "http://h:80/de/x"},
      {"http://h/{lang}/x", "{lang}", "de", WebUri::kQuery, false, "http://h:80/{lang}/x"},
      {"http://h/x?l={lang}", "{lang}", "en", WebUri::kQuery, true, "http://h:80/x?l=en"},
      {"http://h/x#{f}", "{f}", "g", WebUri::kFragment, true, "http://h:80/x#g"},
      {"http://h:8080/x", "8080", "9090", WebUri::kPort, true, "http://h:9090/x"},
      {"http://h/x", "http", "https", WebUri::kScheme, true, "https://h:80/x"},
      {"http://{a}/x", "{a}", "u:p@srv:81", WebUri::kAuthority, true, "http://u:p@srv:81/x"},
      {"http://u@{a}:8080/x", "{a}", "srv", WebUri::kAuthority, true, "http://u@srv:8080/x"},
      {"http://{a}/x", "{a}", "[::1]", WebUri::kAuthority, true, "http://[::1]:80/x"},
      {"http://h/x/{w}.xml", "{w}", "fr", WebUri::kWhole, true, "http://h:80/x/fr.xml"},
      {"http://h/x", "", "y", WebUri::kWhole, false, "http://h:80/x"},
      {"http://h/x", "x", "y", 42, false, "http://h:80/x"},
  };
  for (const Case& c : cases) {
    WebUri u(c.text, true, true);
    // Replacing within the authority splits the outcome again: "u:p@srv:81" fills user, password,
    // host and port, and 81 takes the place of the default 80. Changing the scheme to https keeps
    // port 80, because parsing had already filled it in. An empty search text or an unknown part
    // number replaces nothing and returns false.
    EXPECT_EQ(uri_replace(u, c.find, c.replace, c.part), c.replaced) << c.text;
    EXPECT_STREQ(u.ToString().c_str(), c.result) << c.text;
  }
}

TEST(WebUri, Usable) {
  struct Case {
    const char* text;
    bool usable;
  };
  const Case cases[] = {
      {"http://h/", true},     {"http:///x", false},  {"tftp://h/", false}, {"tftp://h/f.cfg", true},
      {"file:///x.xml", true}, {"/x.xml", false},     {"qelt://mb_exit", true},
  };
  // What is needed depends on the scheme: http must have a host, tftp a file name as well, and a
  // file URI needs no host. A text without a scheme fails, as guessing is off.
  for (const Case& c : cases) EXPECT_EQ(uri_is_usable(WebUri(c.text, false, true)), c.usable) << c.text;
  // The same text passes in the table above; without the default port it is refused.
  WebUri no_port("http://h/", false, false);
  EXPECT_FALSE(uri_is_usable(no_port));
}

TEST(WebUri, FileUriAndLocalPath) {
  WebUri f = file_uri_of_path("xml/gui/state_status_messages.xml");
  EXPECT_STREQ(f.ToString().c_str(), "file:///xml/gui/state_status_messages.xml");
  EXPECT_FALSE(f.IsTrusted());
  EXPECT_STREQ(file_uri_of_path("/a.xml").ToString().c_str(), "file:///a.xml");
  // With no base given, the path goes below the current base directory, which is "html/" at this
  // point.
  EXPECT_STREQ(local_path_of_uri(f).c_str(), "html/xml/gui/state_status_messages.xml");

  // Whatever the URI holds, the result stays below the base directory.
  struct Case {
    const char* uri;
    const char* path;
  };
  const Case cases[] = {
      {"file:///../../etc/passwd", "base/etc/passwd"},
      {"file:///a/../../b/./c.xml", "base/a/b/c.xml"},
      {"file:///a/..%2f..%2f..%2fetc%2fpasswd", "base/a/etc/passwd"},
      {"file:///%2e%2e/x", "base/%2e%2e/x"},
      {"file://..//..//x", "base/x"},
      {"file:///....//x", "base/..../x"},
      {"file:///x/..", "base/x"},
      {"file:///a%00b", ""},
      {"http://h/x", ""},
  };
  for (const Case& c : cases) {
    // Segments ".." are dropped, not resolved, so "/a/../../b" keeps its "a". Escapes are decoded
    // in the file name before that: "..%2f..%2f..%2fetc%2fpasswd" splits into segments and loses
    // its dots. Directory escapes are not decoded, so "%2e%2e" remains a literal name. A zero byte
    // or another scheme gives an empty path.
    EXPECT_STREQ(local_path_of_uri(WebUri(c.uri, false, false), "base").c_str(), c.path) << c.uri;
  }
  set_file_uri_base_dir("/srv/www/");
  EXPECT_STREQ(local_path_of_uri(WebUri("file:///../x.htm", false, false)).c_str(), "/srv/www/x.htm");
  // The base directory is shared by the whole process, so it is set back for whatever runs next.
  set_file_uri_base_dir("html/");
}

TEST(MakeSipUrl, BuildsAndCaches) {
  struct Case {
    const char *scheme, *user, *host, *port, *params, *headers, *url;
  };
  // An empty scheme becomes "sip". Parameters may come with or without their leading ';' and get
  // exactly one. The '+' of a number stays, while blanks, quotes and non-ASCII bytes are escaped.
  const Case cases[] = {
      {"", "alice", "example.com", "", "", "", "sip:alice@example.com"},
      {"sips", "al ice", "example.com", "5061", "transport=tls", "", "sips:al%20ice@example.com:5061;transport=tls"},
      {"sip", "", "10.0.0.1", "5060", ";lr", "Subject=x", "sip:10.0.0.1:5060;lr?Subject=x"},
      {"sip", "+49301234", "[2001:db8::1]", "5060", "", "", "sip:+49301234@[2001:db8::1]:5060"},
      {"sip", "a\"b", "h\xc3\xa9", "", "", "", "sip:a%22b@h%c3%a9"},
  };
  // The second call in a row repeats its inputs exactly, and the second round returns to them
  // after others came between; a cached answer must equal a fresh one in both cases.
  for (int round = 0; round < 2; ++round) {
    for (const Case& c : cases) {
      EXPECT_STREQ(make_sip_url(c.scheme, c.user, c.host, c.port, c.params, c.headers).c_str(), c.url);
      EXPECT_STREQ(make_sip_url(c.scheme, c.user, c.host, c.port, c.params, c.headers).c_str(), c.url);
    }
  }
  // Inputs that differ only in case are not the cached ones.
  EXPECT_STREQ(make_sip_url("sip", "Bob", "h", "", "", "").c_str(), "sip:Bob@h");
  // Follows "Bob" directly, so a cache comparing without case would return the wrong user.
  EXPECT_STREQ(make_sip_url("sip", "bob", "h", "", "", "").c_str(), "sip:bob@h");
  EXPECT_STREQ(kDummyUrl.c_str(), "http://127.0.0.1/dummy.htm");
}

}  // namespace
