// Message waiting: the message-summary and text-message callbacks, the Mwi
// state with the current identity's summary, whether messages wait, and
// calling an identity's voice mailbox.

#include "contacts/mwi.h"
#include "core/message.h"
#include "gui/gui_object.h"
#include "settings/language.h"
#include "sip/sip_interface.h"

void gui_object::if_message_summary(int identity, const str&, const str& body) {
  if (identity < 0 || identity >= kIdentities) return;
  str block = message_headers(body);
  if (block.empty()) block = body;
  str account = str::header_value(block, str("Message-Account"));
  if (links_.sip.is_ocs_identity(identity)) account.clear();
  str missed = str::header_value(block, str("Missed-Calls-Message"));
  if (!missed.empty()) {
    identities[identity].missed_calls = missed.field(0, '/').trim().to_int(0);
    update_missed_calls_counter(0);
  }
  str waiting = str::header_value(block, str("Messages-Waiting"));
  if (waiting.empty()) waiting = str::header_value(block, str("Message-Waiting"));
  str voice = str::header_value(block, str("Voice-Message"));
  if (voice.empty()) voice = str::header_value(block, str("Voicemail"));
  links_.mwi.ParseMessageSummary(identity, account, waiting, voice);
  if (state == gui_state::mwi) goto_best_state(true);
}

bool gui_object::has_new_messages() {
  int i = current_identity();
  return links_.mwi.HasMessage(i) || links_.mwi.HasAccount(i);
}

void gui_object::dial_mailbox(int audio_device, int identity_index) {
  str target = links_.mwi.GetAccount(identity_index);
  if (target.empty()) target = setting(aid::user_mailbox, identity_index + 1);
  if (target.empty()) return;
  dial(audio_device, target, stored_identity_address(identity_index), str());
}

// The mailbox while voice messages wait for a known mailbox, else the
// message-waiting summary.
bool gui_object::message_key(const str& key) {
  if (!(key == "RETRIEVE" || key == "F_RETRIEVE" || key == "F_MESSAGE")) return false;
  // A defined key has run its own definition already.
  if (key == "RETRIEVE" && fixed_key_is_configured(key)) return false;
  int i = current_identity();
  bool mailbox = !links_.mwi.GetAccount(i).empty() || !setting(aid::user_mailbox, i + 1).empty();
  if (mailbox && links_.mwi.GetNewCount(i) > 0) dial_mailbox(audio_device_of_key(key), i);
  else goto_state(gui_state::mwi);
  return true;
}

void gui_object::enter_on_mwi() {
  const Mwi& mwi = links_.mwi;
  int i = current_identity();
  if (!mwi.HasAccount(i)) return;
  selection_list.clear();
  list<str> lines;
  lines.push_back(get_text(119));
  str realname = setting(aid::user_realname, i + 1);
  if (realname.empty()) {
    lines.push_back(stored_identity_address(i));
  } else {
    lines.push_back(realname);
    lines.push_back(str("(") + stored_identity_address(i) + ")");
  }
  lines.push_back(get_text(120) + " " + str(mwi.GetNewCount(i), 0) + " " + get_text(122));
  lines.push_back(str(mwi.GetOldCount(i), 0) + " " + get_text(123));
  lines.push_back(get_text(124));
  selection_list.setup(0, 0, 128, 52, 9, lines, list<str>(), 0, false, false, 0, true);
}

void gui_object::user_input_on_mwi() {}
void gui_object::leave_mwi() {}

void gui_object::display_on_mwi(bool) {
  if (!links_.mwi.HasAccount(current_identity())) return;
  set_softkeys(list<int>(), false);
  draw_softkeys();
  selection_list.draw();
}

bool gui_object::key_on_mwi(const str& key) {
  int i = current_identity();
  bool has_text = !links_.mwi.GetMessageText(i).empty();
  auto cancel = [&]() {
    if (has_text) links_.mwi.RemoveMessage(i);
    goto_best_state(true);
    return false;
  };
  if (key == "CANCEL" || key == "F_CANCEL") return cancel();
  if (key == "ENTER" || key == "F_OK") {
    if (has_text) {
      cancel();
      return true;
    }
    dial_mailbox(audio_device_of_key(key), i);
    return true;
  }
  if (key == "F_UP" || key == "UP") {
    selection_list.up(4);
    return true;
  }
  if (key == "F_DOWN" || key == "DOWN") {
    selection_list.down(4);
    return true;
  }
  if (key == "OFFHOOK" || key == "SPEAKER" || key == "HEADSET_OFFHOOK") {
    if (!has_text) dial_mailbox(audio_device_of_key(key), i);
    return true;
  }
  return false;
}
