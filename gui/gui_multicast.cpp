// The Multicast screen: function keys of the type "multicast" page a group
// by sending and receiving an RTP stream on the group's address; each key
// starts its stream and stops it again. The screen lists the running
// streams.

#include "core/log.h"
#include "gui/fkey_enum.h"
#include "gui/gui_key_words.h"
#include "gui/gui_object.h"
#include "settings/settings.h"
#include "sip/sip_interface.h"

namespace {

const str kPortPrefix("RP_MC");
const str kRtcpPrefix("RC_MC");
constexpr int kToneOff = 0;
constexpr int kToneStream = 3;

int port_setting(gui_object& gui, sid::setting_name id, unsigned fallback) {
  unsigned value = gui.setting(id).to_unsigned();
  if (gui.setting(id).empty()) value = fallback;
  return static_cast<int>(value & 0xffff);
}

}  // namespace

str gui_object::multicast_page_text(const str&) {
  gui_object* gui = running_gui();
  if (gui == nullptr) return str();
  str out;
  for (const rtp_port& port : gui->multicast_ports) out += port->destination + "<br>";
  return out;
}

void gui_object::start_multicast(const str& name, const str& address) {
  log_printf(LOG_INFO, LOG_MOD_GUI, "Start multicast %s\n", name.c_str());
  rtp_port port;
  port.set_codecs(setting(sid::rtp_codec_type), setting(sid::rtp_codec_size).to_int(20));
  port.set_transport_mode(kTransportUdp);
  list<str> servers;
  servers.push_back(str());
  port.set_port(kPortPrefix + name, kRtcpPrefix + name, port_setting(*this, sid::rtp_port_start, 49152),
                port_setting(*this, sid::rtp_port_end, 65534), -1, servers, false, str(), str());
  port.set_destination(address);
  set_synth_mode(kToneStream, audio_device, false);
  port.set_audible(true, true);
  multicast_ports.push_back(port);
  multicast_active = 1;
  MbRefresh();
  if (state == gui_state::multicast && !minibrowser_owns_screen()) DisplayState(false, false);
}

int gui_object::find_multicast_port(const str& name) {
  int i = 0;
  for (const rtp_port& port : multicast_ports) {
    if (port->name.equals(kPortPrefix + name, false) || port->rtp_name.equals(kPortPrefix + name, false)) return i;
    ++i;
  }
  return -1;
}

void gui_object::stop_multicast(const str& name) {
  log_printf(LOG_INFO, LOG_MOD_GUI, "Stop multicast %s\n", name.c_str());
  if (name.empty()) {
    multicast_ports.clear();
  } else {
    int index = find_multicast_port(name);
    if (index < 0) {
      log_printf(LOG_CRITIC, LOG_MOD_GUI,
                 "Warning: Attempt to stop multicast rtp that has not been properly initialized\n");
    } else {
      auto port = multicast_ports.begin();
      for (int i = 0; i < index; ++i) ++port;
      multicast_ports.erase(port);
    }
  }
  multicast_active = multicast_ports.empty() ? 0 : 1;
  if (multicast_active != 0) {
    MbRefresh();
    if (state == gui_state::multicast && !minibrowser_owns_screen()) DisplayState(false, false);
  } else {
    goto_best_state(false);
  }
}

bool gui_object::key_on_multicast(const str& key) {
  if (is_function_key(key)) {
    str name, address;
    if (fixed_key_is_configured(key)) {
      str type;
      fixed_key_definition(key, type, address);
      name = key;
    } else {
      int index = parse_fkey_index(key);
      if (index < 0) return true;
      name = str(index, 0);
      address = fkey_value(index);
    }
    address = address.trim();
    if (address.empty()) return true;
    if (find_multicast_port(name) >= 0) stop_multicast(name);
    else start_multicast(name, address);
    return true;
  }
  if (key_is_one_of(key, {"OFFHOOK", "SPEAKER", "HEADSET_OFFHOOK"})) {
    if (redial_audio_key_result(key) != 2) return false;
    if (key_is_one_of(key, {"HEADSET_OFFHOOK"})) {
      if (store() != nullptr) store()->set_value(sid::headset_active, str("on"));
      set_headset_inactive(false);
      set_audio_device(1);
    }
    return true;
  }
  if (key_is_one_of(key, {"CANCEL", "F_CANCEL"})) {
    stop_multicast(str());
    return true;
  }
  unhandled_key(key);
  return true;
}

void gui_object::enter_on_multicast() {
  links_.sip.close_multicast_ports();
  MbAddVar(str("generate"), str("Text"), multicast_page_text, str(), false);
  MbOpenXml(str("xml/gui/state_multicast.xml"));
}

void gui_object::leave_multicast() {
  MbRemoveVar(str("Text"), str("generate"));
  set_synth_mode(kToneOff, audio_device, false);
  multicast_ports.clear();
  multicast_active = 0;
  links_.sip.open_multicast_ports();
}

// The minibrowser draws this screen from its document; without one the
// running streams are listed as a text page.
void gui_object::display_on_multicast(bool) {
  if (minibrowser_owns_screen()) return;
  str text;
  for (const rtp_port& port : multicast_ports) text += port->destination + "\n";
  const int keys[4] = {0, 0, 0, fkey_enum::cancel};
  draw_text_page(false, str(), text, keys);
  canvas.Flush(*this, true);
}
