// A burst of 12 identities registering against one registrar: every
// REGISTER is answered 401, the repeated one 200. The answers are made in
// the process from the sent requests; the figure is the time per identity.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "core/clock.h"
#include "core/log.h"
#include "settings/setting_ids.h"
#include "settings/settings.h"
#include "sip/sip.h"

namespace {

// Takes 12 identities through digest registration without a network. The stack's send callback
// stores each REGISTER here, answer builds a reply from that text, and process_register_response
// hands the reply back to the stack. The newest entry is the request to answer next, so the list
// is emptied before each identity.
std::vector<std::string> outbox;

// Keeps only REGISTER requests and drops whatever else the stack sends, copying the text so that
// it outlasts the call.
void capture(void*, void*, const str& data, const str&, const str&, int) {
  if (data.starts_with(str("REGISTER "), true)) outbox.push_back(std::string(data.view()));
}

sip_message answer(const std::string& request, int code, const char* reason, const char* extra) {
  str req(request.c_str());
  std::string t = "SIP/2.0 " + std::to_string(code) + " " + reason + "\r\n";
  // A SIP response repeats these headers from its request; the Via branch and CSeq are what tie
  // the two together. The extra text must consist of whole header lines, each ending in CRLF.
  for (const char* h : {"Via", "From", "To", "Call-ID", "CSeq"})
    t += std::string(h) + ": " + std::string(str::header_value(req, str(h)).view()) + "\r\n";
  t += extra;
  t += "Content-Length: 0\r\n\r\n";
  return sip_message(str(t.c_str()));
}

void BM_RegisterTwelveWithChallenge(benchmark::State& state) {
  log_set_stderr(false);
  log_set_level(0);
  clock_set_manual(true);
  settings store;
  store.reset_to_defaults(str());
  store.set_value(sid::ip_adr, str("127.0.0.1"));
  store.set_value(sid::sip_port, str("5060"));
  store.set_value(sid::mac, str("000413aabbcc"));
  // The settings are written at indexes 1 to 12, while the registrations below are addressed from
  // 0 to 11.
  for (int i = 1; i <= 12; ++i) {
    store.set_array_value(aid::user_name, i, str("user") + str(i, 0));
    store.set_array_value(aid::user_host, i, str("127.0.0.1:5070"));
    store.set_array_value(aid::user_pass, i, str("secret"));
  }
  const char* challenge =
      "WWW-Authenticate: Digest realm=\"127.0.0.1\", nonce=\"0123456789abcdef0123456789abcdef\", qop=\"auth\"\r\n";
  for (auto _ : state) {
    // A new stack on each pass starts without registrations; building it is spread over the 12
    // identities in the result.
    sip stack{&store};
    stack.send_callback = &capture;
    for (int i = 0; i < 12; ++i) {
      stack.registrations[i].inactive = 0;
      outbox.clear();
      stack.register_identity(i, true, false);
      stack.pending_packets.clear();
      if (outbox.empty()) state.SkipWithError("no REGISTER sent");
      stack.process_register_response(answer(outbox.back(), 401, "Unauthorized", challenge), str("udp"),
                                      str("127.0.0.1"), 5070);
      stack.pending_packets.clear();
      // The last entry is now the REGISTER that the stack sent in reply to the 401, so the 200
      // carries that request's CSeq and not the first one's.
      stack.process_register_response(answer(outbox.back(), 200, "OK", "Expires: 3600\r\n"), str("udp"),
                                      str("127.0.0.1"), 5070);
      stack.pending_packets.clear();
      if (!stack.registrations[i].registered) state.SkipWithError("identity not registered");
    }
  }
  state.SetItemsProcessed(state.iterations() * 12);
  // An inverted rate, giving time per identity: a pass of 600 us over 12 identities shows as 50
  // us.
  state.counters["us_per_identity"] =
      benchmark::Counter(static_cast<double>(state.iterations() * 12), benchmark::Counter::kIsRate |
                                                                           benchmark::Counter::kInvert);
  clock_set_manual(false);
}
BENCHMARK(BM_RegisterTwelveWithChallenge)->Unit(benchmark::kMicrosecond);

}  // namespace
