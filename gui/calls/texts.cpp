// Texts the SIP stack hands to the calls beside the call progress: the
// codec a call uses, texts a server sends for the current call or an
// identity's idle screen, waiting-caller announcements, and the
// bookkeeping of calls that a REFER from outside asked for.

#include "contacts/contact_manager_registry.h"
#include "core/encode.h"
#include "gui/audio/audio.h"
#include "gui/calls/calls.h"
#include "gui/identities/identities.h"
#include "gui/state/state_machine.h"
#include "sip/sip_interface.h"

namespace {

// An identity index 0..11 written as plain decimal digits; -1 otherwise.
int identity_index(const str& text) {
  if (text.empty() || text.length() > 2) return -1;
  for (int i = 0; i < text.length(); ++i)
    if (text[i] < '0' || text[i] > '9') return -1;
  int n = text.to_int(-1);
  return n >= 0 && n < gui_calls::kIdentities ? n : -1;
}

}  // namespace

void gui_calls::if_set_channel_text(const str& call_id, const str& text) {
  channel_iterator channel = find_channel_by_id_text(call_id);
  if (channel.valid()) channel->codec_name = text;
}

void gui_calls::reset_channel_text(const str& call_id) {
  channel_iterator channel = find_channel_by_id_text(call_id);
  if (channel.valid()) channel->refer_id.clear();
}

void gui_calls::drop_first_channel_contact(const str& call_id) {
  channel_iterator channel = find_channel_by_id_text(call_id);
  if (!channel.valid() || channel->contacts.count() < 2) return;
  contacts_.DeleteContact(channel->contacts.front());
  channel->contacts.pop_front();
}

bool gui_calls::is_current_call(channel_iterator channel, const str& sip_call_id) {
  if (!channel.valid() || sip_call_id.empty()) return false;
  return services_.sip.get_sip_call_id(channel->id_text()) == sip_call_id;
}

void gui_calls::if_desktop_message(const str& identity, const str& content_type, const str& encoding,
                                   const str& body, const str& sender, const str& sip_call_id) {
  const int index = identity_index(identity);
  if (index < 0) return;
  const bool base64 = encoding.equals(str("base64"), false);
  channel_iterator call = find_channel(line_status::connected, line_status::connected, line_status::connected);
  if (is_current_call(call, sip_call_id)) {
    if (base64) call->info_text = base64_decode(body);
    else if (body.empty() || body == "CLEAR") call->info_text.clear();
    else call->info_text = body;
    audio_.play_call_progress_tone(1);
    machine_.DisplayState(false, false);
    return;
  }
  identity_state& record = identities_.identities[index];
  if (!base64 && (body.empty() || body.equals(str("CLEAR"), false))) {
    record.desktop_type = str();
    record.desktop_text = str();
  } else {
    record.desktop_type = content_type;
    record.desktop_text = base64 ? base64_decode(body) : body;
    record.desktop_from = sender;
  }
  machine_.DisplayState(false, false);
}

void gui_calls::if_call_waiting_info(const str& caller, const str& sip_call_id, const str& tone) {
  channel_iterator call = find_channel(line_status::connected, line_status::connected, line_status::connected);
  if (!is_current_call(call, sip_call_id)) return;
  const bool stop = tone == "stop";
  call->info_text = stop ? str() : party_text(caller);
  audio_.play_call_progress_tone(stop ? 0 : 2);
  machine_.DisplayState(false, false);
}
