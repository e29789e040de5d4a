#pragma once
// sip_message: one SIP request or response, parsed from packet text or
// built by the stack, and its wire text.

#include <cstdint>

#include "Common/eventloop/timer.h"
#include "core/ip.h"
#include "core/list.h"
#include "core/smap.h"
#include "core/str.h"
#include "sip/message/from_to_spec.h"

// Method names and a few header and parameter names, compared without
// regard to case.
namespace sip_names {
extern const str INVITE, ACK, CANCEL, BYE, REFER, OPTIONS, INFO, NOTIFY, SUBSCRIBE, PUBLISH, PRACK,
    MESSAGE, REGISTER, DISCOVER, SERVICE, UPDATE;
extern const str P_PREFERRED_IDENTITY, PRIVACY, ID;
}  // namespace sip_names

// What a parse found of a packet's framing: where the empty line after its
// headers ends (-1 when the headers ran to its end) and its length headers.
struct sip_framing {
  int header_end = -1;
  int length_headers = 0;
  bool plain_length = false;  // the last one's value is 1 to 9 digits
  // Every line of the block ends in CR LF, none is folded, no white space
  // comes before it and its first line reads as no length header.
  bool plain_block = false;
};

// True when the packet that a well-formed message was parsed from is surely
// one whole message as cut_first_message (with its length, Content-Length or
// "l") cuts it: its headers plainly framed, at most one length header, with a
// plain number that the parse found the body to hold. False says nothing.
bool plainly_whole(const sip_framing& framing);

class sip_message {
 public:
  int is_request = 0;
  str text;             // the packet text it was parsed from
  host_port source;     // sender of a received message
  str transport;        // "udp", "tcp" or "tls" of a received message
  str ack_timer;        // name of the "AckRepeatInhibit" timer in timers
  str method;           // request method, or "SIP/2.0" in a response
  str request_uri;
  str version;
  uint16_t challenge_count = 0;
  int status = 0;
  str reason;
  from_to_spec from;
  from_to_spec to;
  from_to_spec asserted_sip;
  from_to_spec asserted_tel;
  str call_id;
  str rseq;
  str cseq_number;
  str cseq_method;
  str expires;
  str max_forwards;
  int malformed = 0;
  int fake = 0;
  int repeated = 0;
  int next_hop_request_uri = 0;
  int ignore_dirty_host = 0;
  str route_plan;
  int use_request_uri = 1;
  int route_set_applied = 0;
  str branch;
  list<str> via;
  list<from_to_spec> route;
  list<from_to_spec> record_route;
  list<from_to_spec> contact;
  list<name_value> headers;  // every other header
  str content_type;
  str body;
  int identity = -1;
  int authorized = 0;  // its Digest answer was checked and good
  str gui_call_id;
  TimerManager timers;

  sip_message() = default;
  // Parses the packet text; a message without From URI, To URI, CSeq
  // number or Call-ID is malformed.
  explicit sip_message(const str& packet);
  sip_message(const str& packet, sip_framing& framing);
  // A new message for sending.
  sip_message(int request, const from_to_spec& from_spec, const from_to_spec& to_spec,
              const str& call_id_text, const str& cseq, const str& cseq_method_text);

  // The wire text; with compact the one-letter header names, the display
  // names written as `names` says.
  str serialize(int compact, display_name_coding names = display_name_coding::quoted) const;
  bool same_transaction(const sip_message& other) const;
  void clear();
  void reparse(const str& packet);

  // Header list; a header matches its name or the alternative name.
  str get_header(const str& name, const str& alt) const;
  list<str> get_header_values(const str& name, const str& alt, char sep) const;
  list<name_value> get_headers(const str& name, const str& alt) const;
  void remove_header(const str& name, const str& alt);
  void set_header(const str& name, const str& alt, const str& value);
  void add_header(const str& name, const str& alt, const str& value);
  void add_header_values(const str& name, const list<str>& values);
  void set_header_values(const str& name, const str& alt, const list<str>& values);
  // Header lines as text, stored as parsed headers are.
  void add_header_lines(const str& lines);
  void take_header(const str& name, const str& value);

  bool has_content_type(const str& type) const;
  // Seconds of Retry-After, else of Min-Expires; -1 when neither is a number.
  int get_retry_after() const;
  str key_text(const str& a, const str& b, int n, int detail) const;

 private:
  void parse(sip_framing* framing = nullptr);
  // take_header once the name's kind is known.
  void take_header(int kind, const str& name, const str& value);
};

// What a kept message needs for recognising its transaction again: the
// fields same_transaction compares and the sender, without the header
// lists. The texts share the message's buffers.
struct transaction_mark {
  int is_request = 0;
  int status = 0;
  str method;
  str request_uri;
  str call_id;
  str from_tag;
  str to_tag;
  str cseq_number;
  str cseq_method;
  str rseq;
  str top_via;
  str body;  // a response's only: responses are compared whole
  str text;
  int via_count = 0;
  int route_count = 0;
  host_port source;

  transaction_mark() = default;
  explicit transaction_mark(const sip_message& m);
  // True when `other` belongs to the transaction of the message marked: a
  // request by its Request-URI, tags, CSeq, method and top Via; a response
  // by its status, CSeq, branch, tags and whole text.
  bool same_transaction(const sip_message& other) const;
};

// The number of a tel name-address: its "ext" parameter, else its host.
str tel_uri_number(const from_to_spec& name_addr);
// Splits a Contact-style value into name-addresses and appends them.
void append_name_addrs(list<from_to_spec>& out, const str& value);
