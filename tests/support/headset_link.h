#pragma once
// A link to lid that keeps the wireless headset's requests as "HS <Value>"
// in a log and drops every other message.

#include "core/list.h"
#include "core/lpcp_link.h"
#include "core/str.h"

class headset_link : public lpcp_link {
 public:
  void send(const str& message) override {
    if (log == nullptr || !message.starts_with(str("WIRELESS_HS "), true)) return;
    const str key("\nValue: ");
    int at = message.find(key, true);
    if (at < 0) return;
    str value = message.substr(at + key.length()).field(0, '\n');
    if (value.ends_with(str("\r"))) value = value.left(value.length() - 1);
    log->push_back("HS " + value);
  }
  int next_cseq() override { return cseq_++; }
  list<str>* log = nullptr;

 private:
  int cseq_ = 1;
};
