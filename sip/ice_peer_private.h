#pragma once
// What the two files of the ICE peer share: its timings, the timer
// argument of a pair key and the diagnostics macro.

#include <cstdint>

#include "sip/sip_tools.h"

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

inline void* key_arg(int key) { return reinterpret_cast<void*>(static_cast<intptr_t>(key)); }
inline int arg_key(void* arg) { return static_cast<int>(reinterpret_cast<intptr_t>(arg)); }

}  // namespace ice_peer_detail
