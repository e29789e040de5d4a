#pragma once
// The messages the phone sent, each kept with its transaction state until
// its lifetime ends: retransmitted while unanswered, resent when a request
// is repeated, and consulted to recognise a request that looped back.

#include "Common/eventloop/timer.h"
#include "core/heap.h"
#include "core/list.h"
#include "core/str.h"
#include "sip/message/sip_message.h"
#include "sip/packets/arrival_table.h"
#include "sip/packets/route_plan.h"

class sip_config;

// The transactions' timer values (T1, T2, the request time-out as a
// multiple of T1) and the Max-Forwards of new requests, as the settings
// set them.
int get_sip_retry_t1(const sip_config& config);
constexpr int sip_timer_t2 = 4000;
int get_sip_request_timeout(const sip_config& config);
int get_max_forwards(const sip_config& config);

// "Not Found": the failure of a packet before any route was tried.
const str& default_failure_reason();

// What an entry keeps of its request once it keeps only its marks.
struct request_marks {
  int is_request = 0;
  int identity = -1;
  int ignore_dirty_host = 0;
  str method;
  str call_id;
  str cseq_number;
  str cseq_method;
  str from_tag;
  str branch;
  str gui_call_id;
};

// A timer made when it is first armed and given back with the entry's
// transaction state: an entry that keeps only its marks carries a pointer.
class boxed_timeout {
 public:
  operator timeout&() { return box_ ? *box_.get() : box_.emplace(); }
  void stop() {
    if (box_) box_.get()->stop();
  }
  bool armed() const { return box_ && box_.get()->armed(); }
  // Stops and frees the timer; safe inside its own callback.
  void reset() { box_.reset(); }

 private:
  zone_box<timeout> box_;
};

// One message the phone sends, with its transaction state.
struct pending_packet {
  // The ints go in pairs: an entry of the table then fits a smaller zone slot.
  int id = 0;
  int answered = 0;
  // A request as it was handed to the stack, before its Via and branch;
  // none for a response, which goes out as given and is kept in message.
  zone_box<sip_message> submitted;
  str wire_text;
  str dest_host;
  str dest_transport;
  int dest_port = 0;
  int retransmit = 0;
  route_plan plan;
  boxed_timeout retransmit_timer;
  int elapsed_ms = 0;
  int interval_ms = 0;
  timeout lifetime_timer;
  int failure_code = 404;
  // Lookups made for this packet while routing it; bounds the expansion of
  // "url" entries.
  int lookups = 0;
  str failure_reason = default_failure_reason();
  str local_address;
  struct {
    long sec = 0;
    long usec = 0;
  } stamp;

  // The message as sent. An entry that keeps only its marks reads as an
  // empty message: its marks are read through the accessors below.
  const sip_message& message() const { return message_ ? *message_.get() : no_message(); }
  // The whole message, to read or change where one entry is handled; an
  // entry that kept only its marks gets a message of them again.
  sip_message& whole_message();
  void set_message(const sip_message& m);
  void set_message(sip_message&& m);
  bool keeps_only_marks() const { return static_cast<bool>(marks_); }

  // The marks, whether the whole message or only the marks are kept.
  int is_request() const { return marks_ ? marks_.get()->is_request : message().is_request; }
  int identity() const { return marks_ ? marks_.get()->identity : message().identity; }
  int ignore_dirty_host() const { return marks_ ? marks_.get()->ignore_dirty_host : message().ignore_dirty_host; }
  const str& method() const { return marks_ ? marks_.get()->method : message().method; }
  const str& call_id() const { return marks_ ? marks_.get()->call_id : message().call_id; }
  const str& cseq_number() const { return marks_ ? marks_.get()->cseq_number : message().cseq_number; }
  const str& cseq_method() const { return marks_ ? marks_.get()->cseq_method : message().cseq_method; }
  const str& from_tag() const { return marks_ ? marks_.get()->from_tag : message().from.tag; }
  const str& branch() const { return marks_ ? marks_.get()->branch : message().branch; }
  const str& gui_call_id() const { return marks_ ? marks_.get()->gui_call_id : message().gui_call_id; }

 private:
  static const sip_message& no_message();
  friend void keep_request_marks(pending_packet& packet);

  // Out of line: an entry that keeps only its marks holds the small record
  // instead.
  zone_box<sip_message> message_;
  zone_box<request_marks> marks_;
};

// Once a REGISTER has its final answer, or a DISCOVER has found the
// registrar's addresses, its entry keeps only what a late or repeated
// answer and a looped request are matched by (and what the entry's
// lifetime and the table's keys read): its message, the submitted copy
// and the retransmission timer go. A late challenge to a REGISTER is the
// registration's to answer, from its own copy of the request; a DISCOVER
// never leaves the phone.
void keep_request_marks(pending_packet& packet);

// The sent packets in sending order, found by id, by the Call-ID and by
// the GUI call id of their message, without scanning.
class sent_packets : public arrival_table<pending_packet, 2> {
 public:
  // Files the entry under the Call-ID and the GUI call id its message
  // carries now.
  void index(pending_packet& packet) {
    file(packet, packet.call_id(), kCallId);
    file(packet, packet.gui_call_id(), kGuiCallId);
  }
  // The same, with the hash of the Call-ID it carries at hand.
  void index(pending_packet& packet, const hashed_key& call_id) {
    file(packet, call_id, kCallId);
    file(packet, packet.gui_call_id(), kGuiCallId);
  }
  // The entries filed under this Call-ID, oldest first.
  filed_range with_call_id(const str& call_id) const { return filed_under(call_id, kCallId); }
  filed_range with_call_id(const hashed_key& call_id) const { return filed_under(call_id, kCallId); }
  // The entries filed under this GUI call id, oldest first.
  filed_range with_gui_call_id(const str& gui_call_id) const { return filed_under(gui_call_id, kGuiCallId); }
  // Ids of the entries whose message carries this Call-ID, oldest first: a
  // copy, for loops that may erase entries.
  list<int> ids_with_call_id(const hashed_key& call_id) const;

 private:
  static constexpr int kCallId = 0;
  static constexpr int kGuiCallId = 1;
};
