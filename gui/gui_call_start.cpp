// Small entry points for starting and taking calls: a call started for a
// device, the headset answer, the dial prefix, numbers from web requests
// and call-agent keys triggered from outside the key path.

#include "gui/gui_object.h"
#include "settings/settings.h"

namespace {

constexpr int kAnyAudio = 3;
constexpr int kHeadset = 1;

}  // namespace

gui_object::channel_iterator gui_object::start_call_from_device(const str& number, const str& local_address,
                                                                const int* audio_device_choice, const str& kind) {
  const int choice = audio_device_choice != nullptr ? *audio_device_choice : kAnyAudio;
  return start_call(number, local_address, choice, kind, str("hold"));
}

void gui_object::connect_channel_on_headset(channel_iterator channel) {
  if (!channel.valid()) return;
  if (store() != nullptr) store()->set_value(sid::headset_active, str("on"), true);
  set_headset_inactive(false);
  set_audio_device(kHeadset);
  connect_channel(channel);
}

bool gui_object::apply_preselection() {
  const str preselection = setting(sid::preselection_nr);
  if (preselection.empty()) return false;
  edit_buffer = preselection + edit_buffer;
  edit_cursor = edit_buffer.length();
  return true;
}

str gui_object::strip_key_list(const str& text) {
  const str trimmed = text.trim();
  str out;
  for (int i = 0; i < trimmed.length(); ++i)
    if (trimmed[i] != ' ' && trimmed[i] != '|') out += trimmed[i];
  return out;
}

bool gui_object::agent_key_action(const str& key) {
  const str name = key;
  return handle_agent_key(name);
}
