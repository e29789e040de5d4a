#pragma once
// Shared pieces of the SIP core: the record of a received message, the
// generators of Call-IDs, tags and branches, the product token and the
// common headers that every builder adds.

#include "Common/eventloop/timer.h"
#include "core/list.h"
#include "core/smap.h"
#include "core/str.h"
#include "sip/message/sip_message.h"
#include "sip/packets/arrival_table.h"

class sip;
class connection;
class call_queries;
class sip_config;
class settings;

// One received message, kept for the memory time so that a retransmission
// is recognised: by its mark, not a whole copy.
struct received_packet {
  int id = 0;
  transaction_mark mark;
  timeout expiry;
};

// The received messages, in arrival order, found by id and by the key
// (Call-ID, CSeq number and method) that a retransmission shares with its
// original, neither look-up scanning.
class received_memory : public arrival_table<received_packet> {
 public:
  received_packet& add(int id, const sip_message& message);
  // The same, filed under its key_of already at hand.
  received_packet& add(int id, const sip_message& message, const hashed_key& key);
  static str key_of(const sip_message& message);
};


// Fixed texts of the stack.
extern const str kAllowHeader, kAllowValue, kAllowEventsHeader, kAllowEventsValue;
extern const str kOnBehalfOfHeader, kRportParameter, kMohPrefix, kTransferPrefix;
extern const str kSupportedHeader, kSupportedShort;

// count random characters of "0123456789abcdefghijklmnopqrstuvwxyz" (only
// the first 16 with hex_only); empty for count < 1. Drawn from the CSPRNG.
str random_string(int count, bool hex_only);
// 12 hex digits of the time, "-", 12 random characters.
str make_unique_id();
// 10 random characters of the tag alphabet.
str make_random_tag();
// ";branch=z9hG4bK-" and 12 random characters.
str make_branch();
// "qelt456/5.2.6.14.3"
str get_user_agent();

// The Supported header(s) the settings allow (nothing on "moh-" dialogs).
void add_supported_header(const sip_config& config, sip_message& msg);
// Call-Info with the identity's picture (tied to the phone book, the
// setting is first brought up to date in the store).
void add_call_info_icon(const sip_config& config, sip_message& msg, int identity, call_queries& queries);
// Alert-Info of the identity, with auto-answer on intercom legs.
void add_alert_info(const sip_config& config, sip_message& msg, const connection& leg);
// Allow and Allow-Events.
void add_allow_headers(sip_message& msg);

// The call-centre line of an INVITE with a call-centre MIME part, empty
// without one; its labels are the language texts (the store's custom
// texts first).
str get_call_center_info(const settings* texts, const connection& leg);
str call_center_info_text(const settings* texts, const str& xml);

// Gives the name-addr a new tag when it has none.
void give_local_tag(from_to_spec& party, display_name_coding names);
