#pragma once
// WebUri: a parsed URI of a web or file resource,
// scheme://user:password@host:port/path/base.ext?query#fragment.
// The parts are kept as written (percent-encoded); getters decode on
// request. The path is kept as the directory part without the leading "/"
// (ending in "/" when not empty) and the file name split at its last "."
// into base name and extension. An IPv6 host is kept without brackets and
// marked. Known schemes: http, https, tftp, file and the phone's own qelt.

#include "core/str.h"

class WebUri {
 public:
  // The parts uri_replace works on.
  enum Part {
    kScheme = 0,
    kUser = 1,
    kPassword = 2,
    kHost = 3,
    kPort = 4,
    kAuthority = 5,
    kPath = 6,
    kQuery = 7,
    kFragment = 8,
    kWhole = 9,
  };

  WebUri() = default;
  // Parses the text (an empty text gives an empty URI). With guess_scheme
  // a missing scheme is taken from the port (69 tftp, 443 https, else
  // http); with default_port a missing port is taken from the scheme.
  explicit WebUri(const str& text, bool guess_scheme = true, bool default_port = true);
  WebUri(const WebUri&) = default;
  WebUri& operator=(const WebUri&) = default;

  // Empties every part and option; with keep_trusted the trusted flag stays.
  void Clear(bool keep_trusted = false);
  // Clears (keeping the trusted flag), sets the two options and parses.
  void Reparse(const str& text, bool guess_scheme = true, bool default_port = true);

  bool IsSet() const;
  bool IsEmpty() const { return !IsSet(); }
  bool IsHttps() const { return scheme_ == "https"; }
  // Scheme file, or host 127.0.0.1, localhost or ::1.
  bool IsLocal() const;
  bool IsTrusted() const { return trusted_; }
  void SetTrusted(bool trusted = true) { trusted_ = trusted; }

  const str& GetScheme() const { return scheme_; }
  void SetScheme(const str& scheme) { scheme_ = scheme; }
  // True when the scheme is http, https, tftp, file or qelt.
  bool HasScheme() const;
  // True when the scheme equals `scheme` (no case).
  bool HasScheme(const str& scheme) const { return scheme_ == scheme; }
  // True for a known scheme; with fill_default_port and port 0 the port
  // becomes the scheme's (tftp 69, https 443, http and qelt 80).
  bool NormalizeScheme(bool fill_default_port);

  str GetUser(bool decode = false) const;
  // Percent-encoded unless raw; empty removes the user.
  void SetUser(const str& user, bool raw = false);
  str GetPassword(bool decode = false) const;
  void SetPassword(const str& password, bool raw = false);

  // Without the brackets of an IPv6 address.
  const str& GetHost() const { return host_; }
  // A text in brackets is taken without them and marked as IPv6.
  void SetHost(const str& host);
  bool IsIpv6Host() const { return ipv6_host_; }
  int GetPort() const { return port_; }
  // 0 means none; values outside 0..65535 are refused (port 0).
  void SetPort(int port) { port_ = (port > 0 && port <= 65535) ? port : 0; }

  // The directory part, as stored (no leading "/", "/" at the end).
  const str& GetPath() const { return path_; }
  // Sets the directory part; unless raw each "/"-separated segment is
  // percent-encoded.
  void SetPath(const str& path, bool raw = false);
  // Adds segments to the directory part, joined by one "/".
  void AppendPath(const str& path, bool raw = false);
  // Base name, "." and extension (when there is one).
  str GetFileName(bool decode = false) const;
  str GetBaseName(bool decode = false) const;
  str GetExtension(bool decode = false) const;
  // Split at the last "." into base name and extension, each
  // percent-encoded unless raw.
  void SetFileName(const str& name, bool raw = false);
  void SetBaseName(const str& name, bool raw = false);

  const str& GetQuery() const { return query_; }
  void SetQuery(const str& query) { query_ = query; }
  const str& GetFragment() const { return fragment_; }
  void SetFragment(const str& fragment) { fragment_ = fragment; }
  // Appends name "=" url-encoded value ("/" escaped) to the query, "&"
  // first when the query is not empty; "=" and value only for a non-empty
  // value.
  void AddQueryParameter(const str& name, const str& value);

  // The host (an IPv6 host in brackets), then ":" and the port when not 0.
  str GetHostPort() const;
  // user[:password]@ and the host with port.
  str GetAuthority() const;
  // Path with file name, then "?" and the query; no leading "/".
  str GetPathQuery() const;
  // The same, then "#" and the fragment when present.
  str GetPathQueryFragment() const;
  // The directory path and the percent-decoded file name; no query.
  str GetFullPath() const;

  // scheme "://" authority "/" path and file "?" query "#" fragment; with
  // without_fragment set, the fragment is left out.
  str ToString() const { return ToString(false); }
  str ToString(bool without_fragment) const;

  // Copies every non-empty part of `other`, and its port when not 0.
  void Merge(const WebUri& other);

  bool operator==(const WebUri& o) const;
  bool operator!=(const WebUri& o) const { return !(*this == o); }

  // Replaces `find` by `replace` in one part (see Part); kWhole reparses
  // the whole text. True when a replacement took place.
  friend bool uri_replace(WebUri& uri, const str& find, const str& replace, int part);

 private:
  void Parse(const str& text);
  void ParseAuthority(const str& authority);
  void ParsePath(const str& path);
  str UserInfo() const;

  str scheme_;
  str user_;
  str password_;
  str host_;
  str path_;
  str base_name_;
  str extension_;
  str query_;
  str fragment_;
  int port_ = 0;
  bool trusted_ = false;
  bool ipv6_host_ = false;
  bool has_dot_ = false;  // the file name had a "." (extension may be empty)
  bool guess_scheme_ = false;
  bool default_port_ = false;
};

bool uri_replace(WebUri& uri, const str& find, const str& replace, int part);

// Scheme set; a tftp URI needs a path; any scheme but file needs a host
// and a port.
bool uri_is_usable(const WebUri& uri);

// "file://" and the path ("/" put in front when missing).
WebUri file_uri_of_path(const str& path);

// The base directory of file URIs (the web-page directory, "html/" until
// the phone sets it).
void set_file_uri_base_dir(const str& dir);
const str& file_uri_base_dir();
// The local file of a file URI: the base directory, then the URI's full
// path with every "..", "." and empty segment removed, so the result
// always lies below the base directory. Empty when the URI is not a file
// URI or its path holds a NUL byte.
str local_path_of_uri(const WebUri& uri);
str local_path_of_uri(const WebUri& uri, const str& base_dir);
// local_path_of_uri, but only for a file that exists and, with every link
// resolved, still lies inside the base directory (itself resolved): a link
// cannot lead out of it either. Empty otherwise.
str local_file_of_uri(const WebUri& uri);
str local_file_of_uri(const WebUri& uri, const str& base_dir);

// Every byte outside the SIP user characters (letters, digits and
// "-_.!~*'()&=+$,;?/") as "%" and two lower-case hex digits.
str url_escape(const str& text);

// A SIP URI text from its parts: the scheme ("sip" when empty) and ":", the
// escaped user and "@", the host (bytes outside the user characters
// escaped), ":" port, ";" parameters and "?" headers, each only when not
// empty. Remembers the last inputs and result.
str make_sip_url(const str& scheme, const str& user, const str& host, const str& port,
                 const str& params, const str& headers);

// "http://127.0.0.1/dummy.htm": the end marker of the provisioning queues.
extern const str kDummyUrl;
