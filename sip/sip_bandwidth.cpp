// Bandwidth admission of a call leg: the codecs fitted to what the relay
// admitted, and the reservation committed once ICE has chosen the path.

#include "settings/setting_ids.h"
#include "sip/base/sip_config.h"
#include "sip/base/sip_tools.h"
#include "sip/call_events.h"
#include "sip/codecs/codecs.h"
#include "sip/sip.h"

namespace {

// The display name of the codec table's row for a payload number; empty
// when the table does not know it.
str codec_display_name(int pt) {
  // Several rows may share a payload number. The one marked as default wins wherever it stands;
  // failing that, the first match is used.
  const sdp_codec* any = nullptr;
  for (const sdp_codec& c : sdp_codec_table()) {
    if (c.pt != pt) continue;
    if (c.default_entry) return c.display;
    if (any == nullptr) any = &c;
  }
  return any == nullptr ? str() : any->display;
}

}  // namespace

// Narrows the codec list to what the bandwidth check leaves and brings the local SDP, the current
// codec and the GUI's channel text into line. Nothing is touched if the check is off or the list
// is unchanged.
void connection::AdjustCodecsToAvailableBandwidth() {
  if (!rtp->turn.bw_check_enabled) return;
  str remaining;
  rtp.FilterCodecsByBandwidth(remaining, !stack().sip_array_setting_on(aid::user_full_sdp_answer, identity + 1));
  SIP_LOG(6, "connection::AdjustCodecsToAvailableBandwidth: remote_codec=%s, remaining_codecs=%s\n", codecs.c_str(),
          remaining.c_str());
  if (remaining == codecs) return;
  codecs = remaining;
  // The spaces at both ends make the search match whole numbers: in " 0 8 101 " the payload 10 is
  // not found, although 101 contains it.
  const str wrapped = str(" ") + remaining + " ";
  for (sdp_media& m : local_sdp.media) {
    if (!(m.media == "audio")) continue;
    list<str> kept;
    for (const str& a : m.attributes) {
      str name, value;
      // An attribute without a colon, such as sendrecv, is all name and is kept. For "rtpmap:18
      // G729/8000" the payload is 18, and the line goes if 18 is no longer in the list.
      if (!a.split_at(str(":"), name, value)) name = a;
      const str pt = value.field(0, ' ');
      const bool format_line = name == "rtpmap" || name == "fmtp";
      if (format_line && wrapped.find(str(" ") + pt + " ", true) < 0) continue;
      kept.push_back(a);
    }
    m.formats = remaining;
    m.attributes = kept;
    break;
  }
  const str first = remaining.field(0, ' ');
  const int pt = first.to_int(0);
  // Compared before the fields below are overwritten; afterwards the change could not be seen.
  if (pt != rtp->codec || !rtp->codec_set) rtp->changed = true;
  rtp->codec = pt;
  rtp->codec_set = true;
  rtp->codec_text = first;
  stack_->events().raise(&call_events::if_set_channel_text, call_id,
                         first.is_number() ? codec_display_name(pt) : str());
}

// Starts the media reservation when admission control applies and none is held yet. rtp_wait_200
// makes on_rtp_allocated send the 200 later, and bandwidth_committed lets that method go on
// although rtp_wait is already clear.
void connection::CommitBandwidth(IcePeer& peer) {
  SIP_LOG(6, "connection::CommitBandwidth\n");
  if (cac && rtp->turn.reservation.empty()) {
    rtp->turn.type = 1;
    rtp_wait_200 = 1;
    bandwidth_committed = 1;
    rtp.start_ms_ice(1);
  }
  if (ice_instance != nullptr) ice_instance->ReleaseUnselected(peer);
}

void sip::refuse_call_by_bandwidth(connection& leg, bool redirect) {
  // Cleared so that a late port report does not send a 180 or 183 for a refused call.
  leg.ringing_deferred = 0;
  leg.progress_deferred = 0;
  leg.end_code = redirect ? 371 : 370;
  sip_message r = leg_response(leg, 488, str("Not Acceptable Here"), leg.invite_cseq, sip_names::INVITE, true, true,
                               true);
  // The warning has the form code, local address, quoted text; without redirect it starts with 370
  // and ends in "Insufficient Bandwidth".
  r.add_header(str("Warning"), str(),
               str(leg.end_code, 0) + " " + get_local_sip_address(false) + " \"" +
                   (redirect ? "Redirect Requested" : "Insufficient Bandwidth") + "\"");
  send_packet(r);
  monitor_dialog(leg, r);
  // Copied before the leg is given up for deletion, as the GUI report follows it.
  const str call_id = leg.call_id;
  const int code = leg.end_code;
  mark_for_deletion(leg, false);
  gui_disconnected(call_id, str(), str(), str(), code);
}
