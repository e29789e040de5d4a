// sip::process_packet with a remembered message memory of 100 to 10,000
// entries and 12 call legs: a repetition found in memory, and a new
// in-dialog request that is remembered and then forgotten again. Each is
// run with the memory's index and with a walk over the whole memory
// ("scan"), which is what the lookup cost would be without the index.

#include <benchmark/benchmark.h>

#include <string>

#include "core/clock.h"
#include "core/log.h"
#include "sip/sip.h"

namespace {

void drop(void*, void*, const str&, const str&, const str&, int) {}

str request(int n, const char* method, int cseq) {
  std::string call = "mem-" + std::to_string(n);
  std::string t = std::string(method) + " sip:100@127.0.0.1 SIP/2.0\r\n";
  t += "Via: SIP/2.0/TCP 127.0.0.1:5062;branch=z9hG4bK-" + std::to_string(n) + "-" + std::to_string(cseq) + "\r\n";
  t += "From: <sip:alice@127.0.0.1>;tag=a" + std::to_string(n) + "\r\n";
  t += "To: <sip:100@127.0.0.1>;tag=b" + std::to_string(n) + "\r\n";
  t += "Call-ID: " + call + "\r\nCSeq: " + std::to_string(cseq) + " " + method + "\r\n";
  t += "Max-Forwards: 70\r\nContent-Length: 0\r\n\r\n";
  return str(t.c_str());
}

struct core_setup {
  sip stack{nullptr};
  int memory;
  explicit core_setup(int entries, bool scan) : memory(entries) {
    log_set_stderr(false);
    log_set_level(0);
    clock_set_manual(true);
    stack.set_send_callback(drop, nullptr);
    stack.scan_received_packets = scan;
    for (int i = 0; i < 12; ++i) {
      connection& leg = stack.connections.add_new();
      leg.call_id = str(i + 1, 0);
      leg.sip_call_id = str(("mem-" + std::to_string(i * (entries / 12))).c_str());
      leg.local_party.tag = str(("b" + std::to_string(i * (entries / 12))).c_str());
      leg.remote_party.tag = str(("a" + std::to_string(i * (entries / 12))).c_str());
      leg.dialog_state = dialog_phase::confirmed;
    }
    sip_message answer;
    time_value ts;
    for (int i = 0; i < entries; ++i) stack.message_repetition(sip_message(request(i, "INFO", 1)), str("tcp"), answer, ts);
  }
};

// The newest remembered request comes again (over TCP: dropped).
void repetition(benchmark::State& state, bool scan) {
  core_setup s(static_cast<int>(state.range(0)), scan);
  sip_message again(request(s.memory - 1, "INFO", 1));
  for (auto _ : state) s.stack.process_packet(again, str("tcp"), str("127.0.0.1"), 5062);
  state.SetItemsProcessed(state.iterations());
}

// A new OPTIONS inside the dialog of a leg: remembered, handled by the leg,
// then forgotten so that the memory keeps its size.
void new_request(benchmark::State& state, bool scan) {
  core_setup s(static_cast<int>(state.range(0)), scan);
  sip_message fresh(request(0, "OPTIONS", 2));
  for (auto _ : state) {
    s.stack.process_packet(fresh, str("tcp"), str("127.0.0.1"), 5062);
    s.stack.forget_received_packet(s.stack.next_received_packet_id - 1);
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_Repetition_Index(benchmark::State& state) { repetition(state, false); }
void BM_Repetition_Scan(benchmark::State& state) { repetition(state, true); }
void BM_NewRequest_Index(benchmark::State& state) { new_request(state, false); }
void BM_NewRequest_Scan(benchmark::State& state) { new_request(state, true); }

BENCHMARK(BM_Repetition_Index)->Arg(100)->Arg(1000)->Arg(10000);
BENCHMARK(BM_Repetition_Scan)->Arg(100)->Arg(1000)->Arg(10000);
BENCHMARK(BM_NewRequest_Index)->Arg(100)->Arg(1000)->Arg(10000);
BENCHMARK(BM_NewRequest_Scan)->Arg(100)->Arg(1000)->Arg(10000);

}  // namespace
