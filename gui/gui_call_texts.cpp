// Texts the SIP stack hands to the GUI beside the call progress: the codec
// a call uses, texts a server sends for the current call or an identity's
// idle screen, received text messages, waiting-caller announcements and
// pushed minibrowser documents, and the bookkeeping of calls that a REFER
// from outside asked for.

#include "contacts/mwi.h"
#include "core/encode.h"
#include "core/log.h"
#include "core/text_util.h"
#include "gui/gui_object.h"
#include "sip/from_to_spec.h"
#include "sip/sip_interface.h"

namespace {

// An identity index 0..11 written as plain decimal digits; -1 otherwise.
int identity_index(const str& text) {
  // The length test comes first, so to_int sees no more than two digits. A sign or a blank fails
  // the digit test, while "07" passes and gives 7.
  if (text.empty() || text.length() > 2) return -1;
  for (int i = 0; i < text.length(); ++i)
    if (text[i] < '0' || text[i] > '9') return -1;
  int n = text.to_int(-1);
  return n >= 0 && n < gui_object::kIdentities ? n : -1;
}

// Display name and address joined by a blank. If one is empty the other stands alone, so no stray
// blank is left.
str sender_text(const from_to_spec& sender) {
  if (sender.address.empty()) return sender.display;
  if (sender.display.empty()) return sender.address;
  return sender.display + " " + sender.address;
}

}  // namespace

void gui_object::if_set_channel_text(const str& call_id, const str& text) {
  channel_iterator channel = find_channel_by_id_text(call_id);
  if (channel.valid()) channel->codec_name = text;
}

// Clears refer_id, the link to the REFER that asked for the call; the codec name set by
// if_set_channel_text stays.
void gui_object::reset_channel_text(const str& call_id) {
  channel_iterator channel = find_channel_by_id_text(call_id);
  if (channel.valid()) channel->refer_id.clear();
}

void gui_object::drop_first_channel_contact(const str& call_id) {
  channel_iterator channel = find_channel_by_id_text(call_id);
  // With fewer than two contacts nothing is dropped, so this never takes a channel's last contact.
  if (!channel.valid() || channel->contacts.count() < 2) return;
  // The registry needs the id at the front of the list, so it is told before pop_front removes
  // that id.
  contact_registry().DeleteContact(channel->contacts.front());
  channel->contacts.pop_front();
}

// An empty SIP call id never counts as the current call, so a text without one goes on to the
// identity's idle screen.
bool gui_object::is_current_call(channel_iterator channel, const str& sip_call_id) {
  if (!channel.valid() || sip_call_id.empty()) return false;
  return links_.sip.get_sip_call_id(str(channel->id, 0)) == sip_call_id;
}

void gui_object::if_desktop_message(const str& identity, const str& content_type, const str& encoding,
                                    const str& body, const from_to_spec& sender, const str& sip_call_id) {
  // The identity has to be valid even for a text meant for the call: a bad index drops the message
  // before any call is looked at.
  const int index = identity_index(identity);
  if (index < 0) return;
  const bool base64 = encoding.equals(str("base64"), false);
  channel_iterator call = find_channel(line_status::connected);
  // A text for the connected call goes into its info_text, and the early return leaves the
  // identity's idle-screen record as it was.
  if (is_current_call(call, sip_call_id)) {
    // The encoding is tested before the body, so only a plain body can act as the CLEAR command;
    // an encoded one is taken as content.
    if (base64) call->info_text = base64_decode(body);
    else if (body.empty() || body == "CLEAR") call->info_text.clear();
    else call->info_text = body;
    play_call_progress_tone(1);
    DisplayState(false, false);
    return;
  }
  identity_state& record = identities[index];
  record.desktop_type = content_type;
  if (base64) {
    record.desktop_text = base64_decode(body);
    record.desktop_from = sender_text(sender);
  } else if (body.empty() || body.equals(str("CLEAR"), false)) {
    // The type was stored before the body was examined, so clearing has to take it back together
    // with the text.
    record.desktop_type.clear();
    record.desktop_text.clear();
  } else {
    record.desktop_text = body;
    record.desktop_from = sender_text(sender);
  }
  DisplayState(false, false);
}

void gui_object::if_mwi_account(const str& to, const str& from_uri, const str& body) {
  const int identity = identity_for_address(to, false);
  // identity_for_address counts from 1 and the message store from 0: identity 1 is passed on as 0.
  links_.mwi.AddMessage(identity - 1, from_uri, body);
}

void gui_object::if_call_waiting_info(const str& caller, const str& sip_call_id, const str& tone) {
  channel_iterator call = find_channel(line_status::connected);
  if (!is_current_call(call, sip_call_id)) return;
  // "stop" empties the text and asks for tone 0; other values show the waiting caller and ask for
  // tone 2. The conference screen also reads this info_text, from its first connected call.
  const bool stop = tone == "stop";
  call->info_text = stop ? str() : format_remote_identity(caller);
  play_call_progress_tone(stop ? 0 : 2);
  DisplayState(false, false);
}

void gui_object::if_xml_notify(const str& body) { MbOpenUrl(body, true, WebUri()); }
