#pragma once
// What the SIP transport's files share: the ids and names of connection
// records and the texts of lid's tunnel messages.

#include <cstdint>

#include "core/str.h"

namespace sip_transport {

// Program-wide counters: the next record id and tunnel name number.
int next_record_id();
int next_name_number();

// A record id as a timer argument.
inline void* id_arg(int id) { return reinterpret_cast<void*>(static_cast<intptr_t>(id)); }

inline str header_of(const str& message, const char* name) { return str::header_value(message, str(name)); }

// The TUNNEL TCP CLOSE request of a stream.
str close_message(const str& name, const str& cseq);

}  // namespace sip_transport
