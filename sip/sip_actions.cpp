// Call actions of the GUI, CSTA and the web interface: ending, cancelling,
// rejecting and redirecting calls, pickup, attended transfer, the
// transferee's side of a transfer, CMC codes and DTMF by INFO, and the
// small lookups of a leg.

#include <cstdint>

#include "settings/setting_ids.h"
#include "sip/base/sip_config.h"
#include "sip/base/sip_tools.h"
#include "sip/call_events.h"
#include "sip/message/url.h"
#include "sip/sip.h"
#include "sip/sip_host.h"

namespace {

// Longest time, in milliseconds, that end_call holds back the signalling of a release while it
// waits for the media statistics.
constexpr int kReleaseFallbackMs = 1000;

// Timers carry the leg's numeric id in the pointer argument instead of the leg's address, so a leg
// that is gone when the timer fires is simply not found. Going through intptr_t matches the
// integer to the pointer's width.
void* id_arg(int id) { return reinterpret_cast<void*>(static_cast<intptr_t>(id)); }
int arg_id(void* arg) { return static_cast<int>(reinterpret_cast<intptr_t>(arg)); }

// Covers both directions: an outgoing leg gets here by a definitive response, an incoming one by
// the 200 it sent. end_call uses it to choose between BYE and CANCEL.
bool connected(const connection& leg) { return leg.received_definitive_response || leg.sent_ok; }

// The statistics did not come: the release goes on without them.
void release_fallback(void* self, void* id) {
  // end_call clears release_started on its final pass, so a timer that fires late finds nothing to
  // do. Passing forced as true matters: without it end_call could ask for statistics again and
  // start another wait.
  sip* s = static_cast<sip*>(self);
  connection* leg = s->connections.find_by_id(arg_id(id));
  if (leg == nullptr || !leg->release_started) return;
  SIP_LOG(5, "SIP: no statistics for %s, releasing without them\n", leg->call_id.c_str());
  s->end_call(leg->call_id, true);
}

}  // namespace

// Ends a call in up to two passes. The first takes the media down, asks for its statistics and
// returns; the second sends the signalling and reports the call finished. One pass is enough when
// forced is set, when receive statistics are already stored, or when no statistics request
// results.
void sip::end_call(const str& call_id, bool forced) {
  connection* leg = connections.find_by_call_id(call_id);
  if (leg == nullptr) return;
  if (leg->rtp_rx_stat.empty()) {
    // State 2 is set by process_remote_bye: the peer's BYE has come and is still unanswered.
    const bool bye_waits = leg->stats_state == 2;
    // The value tells which side ended the call: "OR" for the calling side, "AN" for the called
    // side. An outgoing call ended here gives "OR"; the same call with the peer's BYE waiting
    // gives "AN".
    leg->sdr = str((leg->outgoing && !bye_waits) || (!leg->outgoing && bye_waits) ? "OR" : "AN");
    if (!leg->dialogless) {
      if (leg->end_time.zero()) leg->end_time = time_value::now();
      leg->set_hold_state(0);
      if (!forced) {
        // Taking down running media may itself request statistics, which shows as a changed
        // stats_cseq. Idle media has to be asked explicitly. Comparing with the earlier number
        // keeps an old request from being taken for a new one.
        const int before = leg->rtp->stats_cseq;
        if (leg->rtp->receive || leg->rtp->send) leg->apply_hold_state();
        else leg->rtp.get_stats();
        if (leg->rtp->stats_cseq != before && leg->rtp->stats_cseq != 0)
          leg->stats_request = str(leg->rtp->stats_cseq, 0);
        // A request noted on an earlier pass also counts, so ending the same call again while it
        // waits restarts the timer instead of skipping the wait.
        if (!leg->stats_request.empty()) {
          // Continued by the statistics answer, or by the fallback timer
          // for a leg whose dialog is still up.
          leg->release_started = 1;
          timeout::start(leg->release_timer, __FILE__, __LINE__, __func__, kReleaseFallbackMs, &release_fallback, 0,
                         this, id_arg(leg->id));
          return;
        }
      }
    }
  }
  // From here the release is final. Clearing the flag and stopping the timer keep release_fallback
  // from running it a second time.
  leg->release_started = 0;
  leg->release_timer.stop();
  if (!leg->dialogless) {
    leg->set_hold_state(0);
    leg->apply_hold_state();
    if (connected(*leg)) {
      // With the peer's BYE still open, the dialog is closed by answering it; a BYE of our own is
      // sent just when none is waiting. State 1 marks the BYE as answered.
      if (leg->stats_state == 2) {
        leg->stats_state = 1;
        send_ok_bye(*leg);
      } else {
        send_bye(*leg);
      }
    } else if (!leg->cancelled) {
      // cancel_call sets cancelled, so a leg that already went through it gets no second CANCEL
      // here.
      send_cancel(*leg);
    }
    // The leg is looked up afresh after the sends rather than trusting the old pointer. A CCCP
    // call also has a separate focus leg, which needs its own BYE.
    if (connection* again = connections.find_by_call_id(call_id))
      if (again->cccp) leave_conference(call_id);
  }
  events().raise(&call_events::if_call_finished, call_id);
}

// Withdraws a call without waiting for statistics: the media goes down first, then the flags are
// set, then the CANCEL leaves. The flags come before the event and the send, so anything these
// lead to already sees the leg as cancelled. An unknown or terminated leg is left alone.
void sip::cancel_call(const str& call_id) {
  connection* leg = connections.find_by_call_id(call_id);
  if (leg == nullptr || leg->dialog_state == dialog_phase::terminated) return;
  leg->set_hold_state(0);
  leg->apply_hold_state();
  leg->skip_stats = 1;
  leg->cancelled = 1;
  events().raise(&call_events::if_call_changed, call_id);
  send_cancel(*leg);
}

// status_line is code and phrase in one text, such as "487 Request Terminated". The call is
// reported finished right after the response is sent, without waiting for the peer.
void sip::reject_call(const str& call_id, const str& status_line) {
  connection* leg = connections.find_by_call_id(call_id);
  if (leg == nullptr) return;
  send_final_response(*leg, status_line);
  events().raise(&call_events::if_call_finished, call_id);
}

void sip::reject_call_unavailable(const str& call_id) {
  connection* leg = connections.find_by_call_id(call_id);
  if (leg == nullptr) return;
  send_503(*leg);
  events().raise(&call_events::if_call_finished, call_id);
}

// Answers with a 302 and lets the leg go. The called address is first recorded as a diversion: a
// request URI of sip:100@host with the reason no-answer becomes <sip:100@host>;reason="no-answer".
// It goes to the front of the list, ahead of earlier diversions.
void sip::redirect_call(const str& call_id, const str& target, const str& reason) {
  connection* leg = connections.find_by_call_id(call_id);
  if (leg == nullptr) return;
  if (!leg->request_uri.empty()) {
    str entry = str("<") + leg->request_uri + ">";
    if (!reason.empty()) entry.append(str(";reason=\"") + reason + "\"");
    leg->diversions.push_front(entry);
  }
  send_302(*leg, target);
  mark_for_deletion(*leg, false);
  events().raise(&call_events::if_call_changed, call_id);
}

// Picks up a call seen on a monitored extension. key is both the number of the function key and
// the name its entity has in dialog_states. Returns 1 once a call is placed and 0 when there is
// nothing to pick up or the pickup is refused.
int sip::pickup_call(const str& call_id, const str& key, const str& target) {
  const int key_index = key.to_int(0);
  const str value = queries().fkey_value(key_index);
  str code, before_code;
  // The key value may end in a pickup code after a bar: "sip:100@host|*8" gives before_code
  // "sip:100@host" and code "*8". Without a bar the whole value is the address and code stays
  // empty.
  if (!value.split_at(str("|"), before_code, code)) before_code = value;
  const from_to_spec own = get_identity_uri(get_outgoing_identity(), true);

  for (const monitored_entity& entity : dialog_states) {
    if (!(entity.name == key)) continue;
    for (const monitored_dialog& d : entity.dialogs) {
      str display, uri, params;
      parse_contact(d.remote_name, display, uri, params, false);
      // An empty target accepts any dialog of the entity; otherwise the target has to equal the
      // full remote name or its bracketed URI.
      if (!target.empty() && !(target == d.remote_name) && !(target == str("<") + uri + ">")) continue;
      // A refused connected call ends the whole pickup: neither later dialogs nor the pickup code
      // are tried.
      if (sip_setting_on(sid::refuse_call_pickup_of_connected_calls) && d.state.equals(str("confirmed"), true))
        return 0;
      if (!(d.state == "early" || d.state == "confirmed") || d.direction.empty()) continue;
      const bool recipient = d.direction == "recipient";
      // The INVITE goes to the peer of the monitored phone if that phone was called, and to the
      // phone's own side if it placed the call. Replaces must carry the receiver's own tag as
      // to-tag, so the tags follow the same choice. For a recipient with call id c, local tag a
      // and remote tag b the value is "c;to-tag=b;from-tag=a".
      const str& to_tag = recipient ? d.remote_tag : d.local_tag;
      const str& from_tag = recipient ? d.local_tag : d.remote_tag;
      str replaces = d.call_id;
      if (!to_tag.empty()) replaces.append(str(";to-tag=") + to_tag);
      if (!from_tag.empty()) replaces.append(str(";from-tag=") + from_tag);
      const str extra = d.call_id.empty() ? str() : str("Replaces: ") + replaces + "\r\n";
      const str to = recipient ? d.remote_name : d.local_name;
      const str request_uri = recipient ? d.remote_uri : d.local_uri;
      if (request_uri.empty()) return 0;
      events().raise(&call_events::if_remote_party, call_id, to, str(), str(), 0, 0, 0, 0xffff);
      // A configured code is preferred to Replaces even though a dialog matched. The match still
      // served to tell the GUI who the remote party is.
      if (!code.empty()) goto dial_code;
      make_call_with_from(call_id, to, own.to_string(name_coding()), request_uri, str(), extra);
      return 1;
    }
  }
// Reached by the jump above, or by falling out of the loops when no dialog matched, in which case
// the code is the one way left to pick up.
dial_code:
  if (code.empty()) return 0;
  {
    str dial;
    // A leading '!' means that the rest of the code is turned into an address by make_dial_uri;
    // the key's identity counts from 1 there, hence the subtraction. Any other code is put before
    // the user part: "*8" and "sip:100@host" give "sip:*8100@host".
    if (code[0] == '!') {
      dial = queries().make_dial_uri(code.substr(1), queries().fkey_identity_text(key_index).to_int(0) - 1);
    } else {
      str scheme, rest;
      if (before_code.split_at(str(":"), scheme, rest)) dial = scheme + ":" + code + rest;
      else dial = code + before_code;
    }
    // make_call_with_from puts its own angle brackets around the request URI, so existing ones
    // have to go.
    str request_uri = dial.trim(str("<>"));
    make_call_with_from(call_id, dial, own.to_string(name_coding()), request_uri, str(), str());
  }
  return 1;
}

// Connects the peers of two legs by sending one of them to the other. Normally the peer on call_id
// is referred to the party of target_call_id, with a Replaces value naming the existing dialog so
// that the new call takes its place.
void sip::attended_transfer(const str& call_id, const str& target_call_id) {
  connection* t = connections.find_by_call_id(target_call_id);
  if (t == nullptr) return;
  host().call_action_taken(sip_host::call_action::transfer_started, target_call_id + " " + call_id);
  connection* refer_leg = connections.find_by_call_id(call_id);
  connection* described = t;
  str replaces;
  // For a conference leg the identity's setting decides whether Replaces is used. The array
  // settings count identities from 1, the legs from 0.
  const bool use_replaces =
      !(t->conference &&
        !sip_array_setting_on(aid::user_replaces_when_referring_to_conference_server, t->identity + 1));
  if (use_replaces) {
    // With a CCCP target the roles swap: the target leg carries the transfer, and the other leg
    // supplies the dialog and the address.
    if (t->cccp) {
      described = connections.find_by_call_id(call_id);
      if (described == nullptr) return;
      refer_leg = t;
    }
    replaces = described->sip_call_id;
    // The receiver of Replaces compares to-tag with its own tag. It is the far end of the
    // described leg, so our remote tag goes there and our local tag becomes from-tag.
    if (!described->remote_party.tag.empty()) replaces.append(str(";to-tag=") + described->remote_party.tag);
    if (!described->local_party.tag.empty()) replaces.append(str(";from-tag=") + described->local_party.tag);
  }
  if (refer_leg == nullptr) return;
  str target = described->remote_party.uri;
  // A GRUU leads to one particular device, which is where the dialog to be replaced lives, so the
  // contact is taken instead of the party's general address.
  if (described->remote_target.uri.find(str(";gruu"), true) >= 0 ||
      (described->conference && described->server_type_is(str("broadsoft"))))
    target = described->remote_target.uri;
  url u(target);
  u.update();
  if (!replaces.empty()) u.set_header(str("Replaces"), replaces);
  const str text = u.to_string();
  u.update();
  if (u.host.empty()) return;
  transfer_call(refer_leg->call_id, text);
}

// Places the call that a transfer asks for. The new leg's id is the transfer prefix plus the old
// call id, by which the gui_ methods recognise it and find the old call. The entry in transfers
// lets gui_disconnected see that a transfer is under way when the old call ends.
void sip::start_transfer(const str& call_id, const str& target, const str& referred_by, const str& extra_headers) {
  add_transfer(call_id);
  events().raise(&call_events::send_action_url, str("transfer"), call_id, str(), 0);
  events().raise(&call_events::send_action_url, str("attended_transfer"), call_id, str(), 0);
  events().raise(&call_events::if_remote_party, call_id, target, str(), str(), 1, 0, 0, 0xffff);
  stop_music_on_hold_of(call_id);
  // extra_headers goes in as make_call's kind, which stores any text other than its few fixed
  // words as extra headers.
  make_call(kTransferPrefix + call_id, target, referred_by, extra_headers, str(), 0, false);
}

// Reacts to the progress reported for a transfer, using two thresholds that default to 180 and 400
// when unset or zero. With the defaults, 100 changes nothing, 180 or 200 releases the call, and
// 486 reports the transfer done event with 1. The higher threshold is tested first because such a
// code also passes the lower one.
void sip::transfer_progress(connection& leg, const str& code_text) {
  int release = sip_setting(sid::release_xferred_call_on).to_int(0);
  if (release == 0) release = 180;
  int retrieve = sip_setting(sid::retrieve_xferred_call_on).to_int(0);
  if (retrieve == 0) retrieve = 400;
  const int code = code_text.to_int(0);
  // Copied because the id is still needed after end_call, whatever that does to the leg.
  const str call_id = leg.call_id;
  if (code >= retrieve) {
    events().raise(&call_events::if_transfer_done, call_id, 1);
  } else if (code >= release) {
    stop_music_on_hold(leg);
    end_call(call_id, false);
    gui_disconnected(call_id, str(), str(), str(), -1);
  }
}

void sip::add_transfer(const str& call_id) { transfers.push_front(call_id); }

// Yields the end iterator when there is no entry; remove_transfer tests it with valid(), so
// removing an unknown id does nothing.
list<str>::iterator sip::find_transfer(const str& call_id) {
  for (auto it = transfers.begin(); it.valid(); ++it)
    if (*it == call_id) return it;
  return transfers.end();
}

void sip::remove_transfer(const str& call_id) {
  auto it = find_transfer(call_id);
  if (it.valid()) transfers.erase(it);
}

// Judged by the leg's stored refer_to, not by the transfers list, so clear_refer_to is what ends
// this state.
bool sip::transfer_in_progress(const str& call_id) {
  connection* leg = connections.find_by_call_id(call_id);
  return leg != nullptr && !leg->refer_to.empty();
}

void sip::clear_refer_to(const str& call_id) {
  if (connection* leg = connections.find_by_call_id(call_id)) leg->refer_to = str();
}

// CMC_START and CMC_END bracket the entry of a code: DTMF of the leg is off in between, and the
// code itself travels by INFO.
void sip::process_cmc_key(const str& key, const str& call_id, const str& value) {
  connection* leg = connections.find_by_call_id(call_id);
  if (leg == nullptr) return;
  if (key == "CMC_CODE") send_info(*leg, str("CMC"), value);
  else if (key == "CMC_START") leg->rtp.set_dtmf_off();
  else if (key == "CMC_END") leg->rtp.set_dtmf_on();
}

void sip::send_cmc_info(const str& call_id, const str& kind, const str& value) {
  if (connection* leg = connections.find_by_call_id(call_id)) send_info(*leg, kind, value);
}

// The host hears of the digit in any case; the INFO goes out just when the identity's setting is
// on or reads "sip_info_only". Digit 5 with duration 160 gives the body lines "Signal= 5" and
// "Duration= 160".
void sip::send_info_dtmf(const str& call_id, const str& digit, const str& duration) {
  connection* leg = connections.find_by_call_id(call_id);
  if (leg == nullptr) return;
  host().call_action_taken(sip_host::call_action::digit_sent, call_id + " " + digit);
  const str mode = sip_array_setting(aid::user_dtmf_info, leg->identity + 1);
  if (sip_array_setting_on(aid::user_dtmf_info, leg->identity + 1) || mode == "sip_info_only")
    send_info(*leg, str("application/dtmf-relay"), str("Signal= ") + digit + "\r\nDuration= " + duration);
}

void sip::change_call_id(const str& call_id, const str& new_call_id, bool ring) {
  if (connection* leg = connections.find_by_call_id(call_id)) leg->set_call_id(new_call_id, ring);
}

str sip::get_sip_call_id(const str& call_id) {
  connection* leg = connections.find_by_call_id(call_id);
  return leg == nullptr ? str() : leg->sip_call_id;
}

// The leg is found by the number written as text, so 3 looks for the call id "3". An unknown call
// gives an empty string.
str sip::call_line_uri(int number) {
  connection* leg = connections.find_by_call_id(str(number, 0));
  return leg == nullptr ? str() : leg->remote_on_behalf_of;
}

str sip::call_on_behalf_of(int number) {
  connection* leg = connections.find_by_call_id(str(number, 0));
  return leg == nullptr ? str() : leg->on_behalf_of;
}

void sip::set_call_on_behalf_of(int number, const str& text) {
  if (connection* leg = connections.find_by_call_id(str(number, 0))) leg->set_on_behalf_of(text);
}

bool sip::is_diversion_inhibited(const str& call_id) {
  connection* leg = connections.find_by_call_id(call_id);
  return leg != nullptr && leg->diversion_inhibited;
}

// A dialog matches when the Call-ID and both tags agree. In a request from the peer our tag stands
// in To; in a response to our own request it stands in From, so the sides are swapped by message
// kind.
bool sip::dialog_exists(const sip_message& msg) {
  for (const connection& leg : connections.legs) {
    if (!(leg.sip_call_id == msg.call_id)) continue;
    const str& local = msg.is_request ? msg.to.tag : msg.from.tag;
    const str& remote = msg.is_request ? msg.from.tag : msg.to.tag;
    if (leg.local_party.tag == local && leg.remote_party.tag == remote) return true;
  }
  return false;
}

void sip::remove_call(const str& call_id) { connections.remove(connections.find_by_call_id(call_id)); }

// Continues a release by leg id. State 1 runs end_call and removes the leg, which is looked up
// again since end_call is not assumed to leave it in place. State 2 goes back to the peer's
// unanswered BYE. Any other state is left alone.
void sip::finish_released_call(int leg_id) {
  connection* leg = connections.find_by_id(leg_id);
  if (leg == nullptr) return;
  if (leg->stats_state == 1) {
    end_call(leg->call_id, false);
    connections.remove(connections.find_by_id(leg_id));
  } else if (leg->stats_state == 2) {
    process_bye(*leg);
  }
}
