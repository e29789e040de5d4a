#pragma once
// What the files of ICE checks share: their timings, the timer argument of
// a pair key and the diagnostics macro.

#include <cstdint>

#include "sip/base/sip_tools.h"

#define ICE_DIAG(level, ...)              \
  do {                                    \
    if (log) SIP_LOG(level, __VA_ARGS__); \
  } while (0)

namespace ice_peer_detail {

constexpr int kPacingMs = 50;
constexpr int kCheckPhaseMs = 10000;
constexpr int kCutCheckPhaseMs = 5000;
constexpr int kNominationMs = 10000;
constexpr int kFirstRtoMs = 100;
constexpr const char* kFile = "sip/ice_engine";

// The next retransmission of a check whose retransmission time is `rto`
// (100 ms at the first send): `rto` doubles and the wait is clamped to 400
// to 1600 ms. False when the check has failed (8100 ms after the first
// send, after eight transmissions).
inline bool next_retransmission(int& rto, int& wait_ms) {
  if (rto == 0 || rto > 12799) return false;
  rto *= 2;
  wait_ms = rto < 400 ? 400 : rto > 1600 ? 1600 : rto;
  return true;
}

inline void* key_arg(int key) { return reinterpret_cast<void*>(static_cast<intptr_t>(key)); }
inline int arg_key(void* arg) { return static_cast<int>(reinterpret_cast<intptr_t>(arg)); }

}  // namespace ice_peer_detail
