#pragma once
// Codecs and payload formats: the run-time codec table, the payload-format
// entries of a media port, codec negotiation for answers, the format lists
// of offers, and the codec-list fields of the web pages.
//
// A codec list (the per-identity codec_priority_list, or the text given to
// rtp_port::set_codecs) is a comma-separated list of codec keys, matched
// exactly against column "key" of the table.

#include "core/list.h"
#include "core/smap.h"
#include "core/str.h"

class settings;
struct payload_format;
struct sdp_media;

// One row of the codec table.
struct sdp_codec {
  int pt = 0;  // the phone's own (static) payload number
  str encoding;
  str key;
  str display;
  str fmtp;  // empty: none
  int clock_rate = 8000;
  bool ptime[5] = {};  // supports 10, 20, 30, 40, 60 ms
  bool default_entry = false;  // stands for its payload number in default lists
  int variant = 14;
  int kbps = 0;
  bool needs_check = false;  // used only after a further availability test
};

// The copy of the codec catalogue, made on first use; 17 rows.
const list<sdp_codec>& sdp_codec_table();
// The first row with that key (exact match); null when none.
const sdp_codec* find_codec_by_key(const str& key);
// True for the packet times 10, 20, 30, 40 and 60 ms that the row allows.
bool codec_supports_ptime(const sdp_codec& codec, int ptime_ms);

// One payload format of a media port.
struct Rtpmap_ {
  int own_pt = 257;         // the phone's own payload number; 257 until matched
  int negotiated_pt = 257;  // the number used on the wire
  int codec_index = -1;     // row of the codec table; -1 until matched
  str encoding;
  int clock_rate = 8000;
  str fmtp;
  int variant = 14;
  int numbering = 1;
  int kbps = 0;
};

// Keyed by the position of the format in the media line's format list.
using payload_format_map = smap<int, Rtpmap_>;

// The four stream-body bytes of each entry, in key order.
list<payload_format> payload_formats_of(const payload_format_map& formats);
// The stream body of the formats (4 bytes an entry), logged in hex at
// level 10.
str rtpmap_packet(const payload_format_map& formats);

// The keys of the rows that stand for their payload number, in table
// order, comma-separated.
str default_codec_priority_list();
// reset_codec_priority_lists (sip/codecs/codec_lists.h) stores it.
// The identity's codec list (identity 0 to 11); the default list when the
// setting is empty.
str identity_codec_list(settings& set, int identity);
// The identity's packet time in ms (codec_size), 20 when it is not one of
// 10, 20, 30, 40, 60.
int identity_ptime(settings& set, int identity);

// An offer's formats: the listed codecs that support the packet time, in
// list order, one payload number each (the first row wins); without
// telephone-event when sip_info_only. Fills m's formats and its rtpmap,
// fmtp and ptime attributes (other attributes stay), and `formats`.
// Returns the format list text.
str filter_codecs_by_ptime(sdp_media& m, payload_format_map& formats, const str& codec_list, int ptime_ms,
                           bool sip_info_only);
// The format list the identity offers for its packet time.
str getInternalSdpFmts(int identity, settings& set);

// The remote's formats, in the order of its m= line, whose codec is in
// the list (a payload number or codec given twice counts once), as
// blank-separated "pt:ENCODING" items with the remote's numbers; empty when
// nothing is common. `formats` becomes the accepted entries. A valid
// "ptime" attribute (1 to 200) is written to *ptime_ms when given.
str negotiate_codecs(payload_format_map& formats, const sdp_media& remote, const str& codec_list,
                     int* ptime_ms = nullptr);

// Fills an answer: media "audio", the formats of codec_formats (items as
// negotiate_codecs gives them) followed by a negotiated telephone-event
// unless sip_info_only, and their rtpmap, fmtp and ptime attributes.
void build_answer_formats(sdp_media& answer, const str& codec_formats, const payload_format_map& negotiated,
                          int ptime_ms, bool sip_info_only);

// The web page fields of a line's codec list. The command is the page
// command with its keyword ("codec codec_priority_list$l"); word 1 names
// the setting (codec_priority_list when absent), "$l" standing for the
// line.
str codec_list_input_html(settings& set, const str& command, int line);
str codec_list_support_html(settings& set, const str& command, int line);
