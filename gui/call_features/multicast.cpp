// The multicast pages' streams: function keys of the type "multicast"
// page a group by sending and receiving an RTP stream on the group's
// address; each key starts its stream and stops it again. The Multicast
// screen lists the running streams.

#include "core/log.h"
#include "gui/base/synth_modes.h"
#include "gui/call_features/call_features.h"
#include "gui/keys/key_names.h"
#include "sip/sip_interface.h"

namespace {

// Runs RTP streams to and from group addresses, one port object per stream, in a list that the key
// handler, the page texts and the clean-up share. A function key on the Multicast screen looks its
// stream up by name and then either stops it or starts it. The active flag follows the list, and
// when the last stream is stopped the screen is given up. The SIP side's own multicast ports are
// closed while the screen is open and are opened again on leaving.
const str kPortPrefix("RP_MC");
const str kRtcpPrefix("RC_MC");
constexpr int kToneOff = 0;

int port_setting(gui_settings_view& settings, sid::setting_name id, unsigned fallback) {
  unsigned value = settings.setting(id).to_unsigned();
  // The fallback serves an empty setting only; a setting of "0" stays 0. The mask keeps the low 16
  // bits, so 65546 becomes 10.
  if (settings.setting(id).empty()) value = fallback;
  return static_cast<int>(value & 0xffff);
}

}  // namespace

void gui_call_features::start_multicast(const str& name, const str& address) {
  log_printf(LOG_INFO, LOG_MOD_GUI, "Start multicast %s\n", name.c_str());
  rtp_port port(&services_.sip.media_ports);
  port.set_codecs(services_.settings.setting(sid::rtp_codec_type),
                  services_.settings.setting(sid::rtp_codec_size).to_int(20));
  port.set_transport_mode(kTransportUdp);
  list<str> servers;
  servers.push_back(str());
  // The prefix and the name together are what find_multicast_port looks for later, so both places
  // must build the text alike.
  port.set_port(kPortPrefix + name, kRtcpPrefix + name, port_setting(services_.settings, sid::rtp_port_start, 49152),
                port_setting(services_.settings, sid::rtp_port_end, 65534), -1, servers, false, str(), str());
  port.set_destination(address);
  calls_.set_tone(synth_mode::speech_path);  // the synthesizer plays the streams
  port.set_audible(true, true);
  multicast_ports.push_back(port);
  multicast_active = 1;
  events.raise(&call_features_events::multicast_streams_changed);
}

// Returns the position in the list, counted from 0, or -1 when no port bears the name. Case does
// not matter.
int gui_call_features::find_multicast_port(const str& name) {
  int i = 0;
  for (const rtp_port& port : multicast_ports) {
    if (port->name.equals(kPortPrefix + name, false) || port->rtp_name.equals(kPortPrefix + name, false)) return i;
    ++i;
  }
  return -1;
}

void gui_call_features::stop_multicast(const str& name) {
  log_printf(LOG_INFO, LOG_MOD_GUI, "Stop multicast %s\n", name.c_str());
  // An empty name means all streams; the Cancel key uses this.
  if (name.empty()) {
    multicast_ports.clear();
  } else {
    int index = find_multicast_port(name);
    if (index < 0) {
      log_printf(LOG_CRITIC, LOG_MOD_GUI,
                 "Warning: Attempt to stop multicast rtp that has not been properly initialized\n");
    } else {
      auto port = multicast_ports.begin();
      // The list is walked to the position found, as the search returns a number and erase needs
      // an iterator.
      for (int i = 0; i < index; ++i) ++port;
      multicast_ports.erase(port);
    }
  }
  // The flag is derived from what is left, so stopping one of two streams keeps it at 1 and only
  // redraws the page. With none left the phone looks for another state.
  multicast_active = multicast_ports.empty() ? 0 : 1;
  if (multicast_active != 0) events.raise(&call_features_events::multicast_streams_changed);
  else machine_.goto_best_state(false);
}

// ---- the Multicast screen -----------------------------------------------------------

bool gui_call_features::key_on_multicast(const str& key) {
  if (keys_.is_function_key(key)) {
    str name, address;
    if (keys_.fixed_key_is_configured(key)) {
      str type;
      keys_.fixed_key_definition(key, type, address);
      // A fixed key's stream is named by the key itself, any other by its index: index 3 gives the
      // name "3" and the port "RP_MC3".
      name = key;
    } else {
      int index = key_names::parse_fkey_index(key);
      if (index < 0) return true;
      name = str(index, 0);
      address = keys_.fkey_value(index);
    }
    address = address.trim();
    // A key without an address is used up here without any effect.
    if (address.empty()) return true;
    // The running stream is the only record of the key's state, so the same key starts and stops
    // it in turn.
    if (find_multicast_port(name) >= 0) stop_multicast(name);
    else start_multicast(name, address);
    return true;
  }
  if (key_is(key, {"OFFHOOK", "SPEAKER", "HEADSET_OFFHOOK"})) {
    // Only a result of 2 counts as handled here; any other leaves the key to the caller.
    if (redial_audio_key_result(key) != 2) return false;
    if (key_is(key, {"HEADSET_OFFHOOK"})) {
      services_.settings.store_value(sid::headset_active, str("on"));
      audio_.set_headset_inactive(false);
      audio_.set_audio_device(gui_audio::kAudioHeadset);
    }
    return true;
  }
  if (key_is(key, {"CANCEL", "F_CANCEL"})) {
    stop_multicast(str());
    return true;
  }
  keys_.unhandled_key(key);
  return true;
}

void gui_call_features::enter_on_multicast() {
  services_.sip.close_multicast_ports();
  events.raise(&call_features_events::multicast_page_opened);
}

void gui_call_features::leave_multicast() {
  // The page is reported closed first; then tone, streams and flag are reset before the SIP side
  // opens its ports again.
  events.raise(&call_features_events::multicast_page_closed);
  calls_.set_tone(kToneOff);
  multicast_ports.clear();
  multicast_active = 0;
  services_.sip.open_multicast_ports();
}

// The minibrowser draws this screen from its document; without one the
// running streams are listed as a text page.
void gui_call_features::display_on_multicast() {
  // With a document on the screen the text page would be drawn over it.
  if (document_shown()) return;
  str text;
  for (const rtp_port& port : multicast_ports) text += port->destination + "\n";
  show_cancel_page(str(), text, false);
}

// The same addresses as on the text page, but separated by a markup line break for the document.
str gui_call_features::multicast_page_text() {
  str out;
  for (const rtp_port& port : multicast_ports) out += port->destination + "<br>";
  return out;
}
