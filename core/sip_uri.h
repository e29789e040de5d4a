#pragma once
// SIP, SIPS and tel URIs and SIP name-addresses, parsed into parts:
//   sip:user;user-params:password@host:port;uri-params?headers
//   tel:number;params            (number as user, params as user params)
//   "Display Name" <uri>;params  (SipNameAddr)
// User and password are kept percent-decoded; parameters and headers as
// written. An IPv6 host is kept without its brackets.

#include "core/str.h"

// A host (name or IP address literal) and a port.
struct HostPort {
  str host;         // without brackets
  int port = 0;     // 0: none
  bool is_ip = false;  // the host is an IP address literal
  str address;      // its bytes (4 or 16) when is_ip

  HostPort() = default;
  HostPort(const str& host_text, int port_number);
  bool IsIpv6() const { return address.length() == 16; }
  // The host (an IPv6 literal in brackets), then ":" and the port when set.
  str ToString() const;
  bool operator==(const HostPort& o) const { return host == o.host && port == o.port; }
};

class BaseUri {
 public:
  virtual ~BaseUri() = default;
  // Replaces the parts from the text; false when it is not such a URI (the
  // parts are then empty).
  virtual bool Parse(const str& text) = 0;
  virtual str ToString() const = 0;
  virtual void Clear();

  const str& GetScheme() const { return scheme_; }
  void SetScheme(const str& scheme) { scheme_ = scheme; }
  // A copy of the host and port.
  HostPort GetHostPort() const { return host_port_; }
  const str& GetHost() const { return host_port_.host; }
  // "[...]" is taken without the brackets.
  void SetHost(const str& host);
  int GetPort() const { return host_port_.port; }
  void SetPort(int port) { host_port_.port = (port > 0 && port <= 65535) ? port : 0; }

 protected:
  str scheme_;
  HostPort host_port_;
};

// The parts of a SipUri, for ToString, AllPartsEmpty and HasParts.
enum SipUriPart : unsigned {
  kSipScheme = 1u << 0,
  kSipUser = 1u << 1,
  kSipUserParams = 1u << 2,
  kSipPassword = 1u << 3,
  kSipHost = 1u << 4,
  kSipPort = 1u << 5,
  kSipUriParams = 1u << 6,
  kSipHeaders = 1u << 7,
  kSipAllParts = 0xffu,
};

class SipUri : public BaseUri {
 public:
  SipUri() = default;
  explicit SipUri(const str& text) { Parse(text); }

  // Takes "sip:", "sips:" or "tel:" (any case) or no scheme at all; any
  // other scheme is refused.
  bool Parse(const str& text) override;
  str ToString() const override { return ToString(kSipAllParts, true); }
  // The parts the mask selects; with percent_encode user and password are
  // escaped, else written as they are.
  str ToString(unsigned mask, bool percent_encode) const;
  void Clear() override;

  bool IsTel() const { return scheme_ == "tel"; }
  const str& GetUser() const { return user_; }
  void SetUser(const str& user) { user_ = user; }
  const str& GetUserParams() const { return user_params_; }
  void SetUserParams(const str& params) { user_params_ = params; }
  const str& GetPassword() const { return password_; }
  void SetPassword(const str& password) { password_ = password; }
  // URI parameters without the leading ";".
  const str& GetParams() const { return params_; }
  void SetParams(const str& params) { params_ = params; }
  // The value of one URI parameter (no case in the name); empty when absent.
  str GetParam(const str& name) const;
  const str& GetHeaders() const { return headers_; }
  void SetHeaders(const str& headers) { headers_ = headers; }

  // True when the user is a telephone number: an optional "+", then digits
  // and the separators "-", ".", "(", ")" (at least one digit); or the URI
  // has the parameter user=phone.
  bool IsTelephoneUser() const;
  // The user, followed by ";" and its user parameters when the mask selects
  // them and the user is a telephone number.
  str GetUserWithParams(unsigned mask) const;
  // The user and its user parameters separated by ";" when it has any.
  str GetUserAndParams() const;
  // True when every part the mask selects is empty.
  bool AllPartsEmpty(unsigned mask) const;
  // True when every part the mask selects is present.
  bool HasParts(unsigned mask) const;

  bool operator==(const SipUri& o) const;
  bool operator!=(const SipUri& o) const { return !(*this == o); }

 private:
  bool PartPresent(unsigned part) const;

  str user_;
  str user_params_;
  str password_;
  str params_;
  str headers_;
};

// '"Display Name" <uri>;params', 'Name <uri>', '<uri>' or a bare URI whose
// ";" parameters after the host are the name-address parameters.
class SipNameAddr {
 public:
  SipNameAddr() = default;
  // Parsed when the text is not empty.
  explicit SipNameAddr(const str& text);

  // False when the URI part does not parse.
  bool Parse(const str& text);
  void Clear();

  // Without quotes, backslash escapes resolved.
  const str& GetDisplayName() const { return display_name_; }
  void SetDisplayName(const str& name) { display_name_ = name; }
  const SipUri& GetUri() const { return uri_; }
  SipUri& GetUri() { return uri_; }
  void SetUri(const SipUri& uri) { uri_ = uri; }
  // Parameters after the URI, without the leading ";".
  const str& GetParams() const { return params_; }
  void SetParams(const str& params) { params_ = params; }
  str GetParam(const str& name) const;

  // '"Name" <uri>;params' ('<uri>' without a display name).
  str ToString() const;

 private:
  str display_name_;
  SipUri uri_;
  str params_;
};
