// The Multicast screen: function keys of the type "multicast" page a group
// by sending and receiving an RTP stream on the group's address; each key
// starts its stream and stops it again. The screen lists the running
// streams, which the call features keep.

#include "gui/fkey_enum.h"
#include "gui/gui_key_words.h"
#include "gui/gui_object.h"
#include "settings/settings.h"
#include "sip/sip_interface.h"

namespace {

constexpr int kToneOff = 0;
constexpr int kToneStream = 3;

}  // namespace

// ---- The host's multicast part ---------------------------------------------------

void gui_call_features_adapter::multicast_tone() { gui_.set_synth_mode(kToneStream, gui_.audio_device, false); }

void gui_call_features_adapter::multicast_streams_changed() {
  gui_.MbRefresh();
  if (gui_.state == gui_state::multicast && !gui_.minibrowser_owns_screen()) gui_.DisplayState(false, false);
}

void gui_call_features_adapter::multicast_ended() { gui_.goto_best_state(false); }

// ---- The streams, kept by the call features -----------------------------------------

str gui_object::multicast_page_text(const str&) {
  gui_object* gui = running_gui();
  if (gui == nullptr) return str();
  str out;
  for (const rtp_port& port : gui->features_.multicast_ports) out += port->destination + "<br>";
  return out;
}

void gui_object::start_multicast(const str& name, const str& address) { features_.start_multicast(name, address); }
void gui_object::stop_multicast(const str& name) { features_.stop_multicast(name); }
int gui_object::find_multicast_port(const str& name) { return features_.find_multicast_port(name); }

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
  features_.multicast_ports.clear();
  multicast_active = 0;
  links_.sip.open_multicast_ports();
}

// The minibrowser draws this screen from its document; without one the
// running streams are listed as a text page.
void gui_object::display_on_multicast(bool) {
  if (minibrowser_owns_screen()) return;
  str text;
  for (const rtp_port& port : features_.multicast_ports) text += port->destination + "\n";
  const int keys[4] = {0, 0, 0, fkey_enum::cancel};
  draw_text_page(false, str(), text, keys);
  canvas.Flush(*this, true);
}
