/*
 * Fills in the audio side's question structures from the live channel list and passes two
 * notifications back into the calls. Nothing is cached here: each per-call answer looks its
 * channel up again. When no channel matches, the structure stays untouched, so found keeps the
 * value the asker gave it.
 */
#include "gui/calls/audio_answers.h"

#include "gui/calls/calls.h"

void calls_audio_answers::calls_state(audio_calls_state& state) {
  state.has_calls = !calls_.channels.empty();
  state.ringing_calls = calls_.count_channels(line_status::ringing, false);
  state.handset_off_hook = calls_.handset_off_hook != 0;
  state.muted = calls_.muted;
}

void calls_audio_answers::ringing_call(audio_ringing_call& call) {
  gui_calls::channel_iterator channel = calls_.find_channel(line_status::ringing);
  if (!channel.valid()) return;
  call.found = true;
  call.identity = channel->identity;
  call.ring_delay_started = channel->ring_delay_started != 0;
  call.remote = channel->remote;
  call.ring_class = channel->get_diversion(0x1ff);
}

void calls_audio_answers::talking_call(audio_talking_call& call) {
  // A call in on_hold still counts as the talking call; the on_hold field tells the two states
  // apart.
  gui_calls::channel_iterator channel = calls_.find_channel(line_status::connected, line_status::on_hold);
  if (!channel.valid()) return;
  call.found = true;
  call.identity = channel->identity;
  call.failure_kind = channel->failure_kind;
  call.on_hold = channel->call_state == line_status::on_hold;
}

void calls_audio_answers::ringer_sources(audio_ringer_sources& sources) {
  sources.alert_info_uri = calls_.alert_info_uri;
  sources.alert_info_param = calls_.alert_info_param;
  sources.preview_melody = calls_.ringer_source.custom_melody;
}

void calls_audio_answers::ring_delay_started() {
  // The same lookup as in ringing_call, so the mark lands on the call reported there.
  gui_calls::channel_iterator channel = calls_.find_channel(line_status::ringing);
  if (channel.valid()) channel->ring_delay_started = 1;
}

void calls_audio_answers::preview_melody_set(const WebUri& uri) { calls_.ringer_source.custom_melody = uri; }
