#pragma once
// A recording fkey_host: dial URIs are made up from the number and the
// identity index, and every call, fetch and forget is written down.

#include <string>
#include <vector>

#include "core/uri.h"
#include "fkeys/fkey_host.h"

class fake_fkey_host : public fkey_host {
 public:
  // "sip:<number>@pbx<index>.example.com", or "<...>" with `brackets`.
  str dial_uri(const str& number, int identity_index) override {
    str uri = str("sip:") + number + "@pbx" + str(identity_index, 0) + ".example.com";
    return brackets ? str("<") + uri + ">" : uri;
  }
  void forget_notify_bodies() override { ++forgets; }
  int make_call(const str& device, const str& number) override {
    calls.push_back(std::string(device.view()) + " " + std::string(number.view()));
    return call_result;
  }
  int make_call_with_options(const str& device, const str& number, const str& request_uri,
                             const str& extra_header) override {
    calls.push_back(std::string(device.view()) + " " + std::string(number.view()) + " [" +
                    std::string(request_uri.view()) + "] " + std::string(extra_header.view()));
    return call_result;
  }
  bool connected_call(int& call_id) override {
    call_id = connected;
    return connected >= 0;
  }
  int send_digits(const str& digits, const list<int>& call_ids) override {
    digits_sent.push_back(std::string(digits.view()) + "@" + std::to_string(call_ids.empty() ? -1 : call_ids.front()));
    return 0;
  }
  void fetch_action_url(const WebUri& uri) override { urls.push_back(std::string(uri.ToString().view())); }

  bool brackets = false;
  int call_result = 0;
  int connected = -1;  // the connected call's id; -1: none
  int forgets = 0;
  std::vector<std::string> calls;
  std::vector<std::string> digits_sent;
  std::vector<std::string> urls;
};

// The text of a str for gtest messages and comparisons.
inline std::string S(const str& s) { return std::string(s.view()); }
