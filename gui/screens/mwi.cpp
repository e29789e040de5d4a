// Message waiting: the message-summary and text-message callbacks, the Mwi
// state with the current identity's summary, whether messages wait, and
// calling an identity's voice mailbox.

#include "contacts/mwi.h"
#include "core/message.h"
#include "gui/screens/screens.h"
#include "settings/language.h"

// The header block is cut out of the body, and a body without one is searched whole. An identity
// outside 0..11 is dropped before it can index anything.
void gui_screens::message_summary(int identity, const str& body) {
  if (identity < 0 || identity >= kIdentities) return;
  str block = message_headers(body);
  if (block.empty()) block = body;
  str account = str::header_value(block, str("Message-Account"));
  // For such an identity the account the server named is not kept, so dial_mailbox falls back to
  // the configured mailbox.
  if (host_.is_ocs_identity(identity)) account.clear();
  str missed = str::header_value(block, str("Missed-Calls-Message"));
  if (!missed.empty()) {
    // The part before the slash counts: "3/5" sets 3 missed calls. A summary without this header
    // leaves the count as it was.
    host_.set_missed_calls(identity, missed.field(0, '/').trim().to_int(0));
    host_.update_missed_calls_counter(0);
  }
  // Two spellings are accepted for the waiting flag and for the voice counts; the second is read
  // when the first is absent or empty.
  str waiting = str::header_value(block, str("Messages-Waiting"));
  if (waiting.empty()) waiting = str::header_value(block, str("Message-Waiting"));
  str voice = str::header_value(block, str("Voice-Message"));
  if (voice.empty()) voice = str::header_value(block, str("Voicemail"));
  host_.mwi().ParseMessageSummary(identity, account, waiting, voice);
  // enter_mwi builds the lines once on entry, so an open screen would go on showing the old
  // counts. The state is therefore chosen again.
  if (host_.current_state() == gui_state::mwi) host_.goto_best_state();
}

bool gui_screens::has_new_messages() {
  int i = host_.current_identity();
  return host_.mwi().HasMessage(i) || host_.mwi().HasAccount(i);
}

void gui_screens::dial_mailbox(int audio_device, int identity_index) {
  // The account from the summary wins over the configured mailbox. Identities count from 0 here
  // but their settings from 1, so identity 0 reads mailbox setting 1. With neither present,
  // nothing is dialled.
  str target = host_.mwi().GetAccount(identity_index);
  if (target.empty()) target = setting(aid::user_mailbox, identity_index + 1);
  if (target.empty()) return;
  host_.dial(audio_device, target, host_.stored_identity_address(identity_index));
}

// The mailbox while voice messages wait for a known mailbox, else the
// message-waiting summary.
bool gui_screens::message_key(const str& key) {
  if (!(key == "RETRIEVE" || key == "F_RETRIEVE" || key == "F_MESSAGE")) return false;
  // A defined key has run its own definition already.
  if (key == "RETRIEVE" && host_.fixed_key_is_configured(key)) return false;
  int i = host_.current_identity();
  // The same two sources as in dial_mailbox, so the call below has a target whenever this is true.
  bool mailbox = !host_.mwi().GetAccount(i).empty() || !setting(aid::user_mailbox, i + 1).empty();
  if (mailbox && host_.mwi().GetNewCount(i) > 0) dial_mailbox(host_.audio_device_of_key(key), i);
  else host_.goto_state(gui_state::mwi);
  return true;
}

void gui_screens::enter_mwi() {
  const Mwi& mwi = host_.mwi();
  int i = host_.current_identity();
  // display_mwi makes the same test, so without an account the list is neither rebuilt nor drawn.
  if (!mwi.HasAccount(i)) return;
  SelectionListCtx& selection_list = host_.selection_list();
  selection_list.clear();
  list<str> lines;
  lines.push_back(get_text(119));
  str realname = setting(aid::user_realname, i + 1);
  if (realname.empty()) {
    lines.push_back(host_.stored_identity_address(i));
  } else {
    lines.push_back(realname);
    lines.push_back(str("(") + host_.stored_identity_address(i) + ")");
  }
  lines.push_back(get_text(120) + " " + str(mwi.GetNewCount(i), 0) + " " + get_text(122));
  lines.push_back(str(mwi.GetOldCount(i), 0) + " " + get_text(123));
  lines.push_back(get_text(124));
  selection_list.setup(0, 0, 128, 52, 9, lines, list<str>(), 0, false, false, 0, true);
}

void gui_screens::display_mwi() {
  if (!host_.mwi().HasAccount(host_.current_identity())) return;
  host_.set_softkeys(list<int>(), false);
  host_.draw_softkeys();
  host_.selection_list().draw();
}

bool gui_screens::key_on_mwi(const str& key) {
  int i = host_.current_identity();
  // Read before the key acts, since cancel removes the message. While a text message waits, OK
  // dismisses it instead of dialling the mailbox.
  bool has_text = !host_.mwi().GetMessageText(i).empty();
  auto cancel = [&]() {
    // The message goes before the state is chosen, so that choice is made without it.
    if (has_text) host_.mwi().RemoveMessage(i);
    host_.goto_best_state();
    return false;
  };
  if (key == "CANCEL" || key == "F_CANCEL") return cancel();
  if (key == "ENTER" || key == "F_OK") {
    if (has_text) {
      cancel();
      return true;
    }
    dial_mailbox(host_.audio_device_of_key(key), i);
    return true;
  }
  if (key == "F_UP" || key == "UP") {
    host_.selection_list().up(4);
    return true;
  }
  if (key == "F_DOWN" || key == "DOWN") {
    host_.selection_list().down(4);
    return true;
  }
  if (key == "OFFHOOK" || key == "SPEAKER" || key == "HEADSET_OFFHOOK") {
    // Lifting the handset over a text message is taken but dials nothing.
    if (!has_text) dial_mailbox(host_.audio_device_of_key(key), i);
    return true;
  }
  return false;
}
