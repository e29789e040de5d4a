#pragma once
// DNS wire format (RFC 1035): building one query and reading the records of
// an answer. Private to the resolver.

#include <cstdint>

#include "core/list.h"
#include "core/str.h"

namespace dns {

enum wire_type : int { kWireA = 1, kWireCname = 5, kWireSrv = 33, kWireNaptr = 35 };

struct record {
  str name;   // owner, lower case, without the final dot
  int type;   // wire type
  uint32_t ttl;
  str text;   // the cache's text form of the data
};

struct answer {
  uint16_t id = 0;
  int rcode = 0;
  bool truncated = false;
  str question;  // lower case
  int qtype = 0;
  list<record> records;  // of the four types we keep, every section
};

// At most this many records are read from one answer.
constexpr int kMaxRecords = 64;

// The query packet, or empty when the name is no valid domain name.
str build_query(uint16_t id, const str& name, int wire_type);
// False when the packet is no well-formed answer.
bool parse_answer(const str& packet, answer& out);

}  // namespace dns
