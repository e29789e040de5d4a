// Message waiting: the message-summary callback, the message keys with
// the text messages they show, the Mwi state with the current identity's
// summary, whether messages wait, and calling an identity's voice mailbox.

#include "contacts/mwi.h"
#include "core/message.h"
#include "gui/base/status_message_id.h"
#include "gui/base/status_messages.h"
#include "gui/base/text_forms.h"
#include "gui/dialing/dialing.h"
#include "gui/screens/screens.h"
#include "settings/language.h"
#include "settings/settings.h"
#include "sip/sip_interface.h"

namespace {

// A text message stays on the screen this long.
constexpr int kTextMessageMs = 60000;
// The dial of a screen: the audio device the call finds.
constexpr int kDialAnyDevice = 3;

}  // namespace

void gui_screens::message_summary(int identity, const str& body) {
  if (identity < 0 || identity >= kIdentities) return;
  str block = message_headers(body);
  if (block.empty()) block = body;
  str account = str::header_value(block, str("Message-Account"));
  if (services_.sip.is_ocs_identity(identity)) account.clear();
  str missed = str::header_value(block, str("Missed-Calls-Message"));
  if (!missed.empty()) {
    identities_.identities[identity].missed_calls = missed.field(0, '/').trim().to_int(0);
    update_missed_calls_counter(0);
  }
  str waiting = str::header_value(block, str("Messages-Waiting"));
  if (waiting.empty()) waiting = str::header_value(block, str("Message-Waiting"));
  str voice = str::header_value(block, str("Voice-Message"));
  if (voice.empty()) voice = str::header_value(block, str("Voicemail"));
  services_.mwi.ParseMessageSummary(identity, account, waiting, voice);
  if (machine_.state == gui_state::mwi) machine_.goto_best_state(true);
}

bool gui_screens::has_new_messages() {
  int i = identities_.current_identity();
  return services_.mwi.HasMessage(i) || services_.mwi.HasAccount(i);
}

void gui_screens::dial_mailbox(int audio_device, int identity_index) {
  str target = services_.mwi.GetAccount(identity_index);
  if (target.empty()) target = setting(aid::user_mailbox, identity_index + 1);
  if (target.empty()) return;
  calls_.dial(audio_device, target, identities_.stored_identity_address(identity_index), str(), false);
}

// The identity whose messages the key is for: the current one when any
// wait for it; else, unless the mailbox key serves the active line alone
// (mailbox_active), the first identity with any; -1 for none. Its voice
// mail is called while the status line tells of voice messages, else its
// oldest text message is shown; without such an identity the active
// line's mailbox is called.
bool gui_screens::message_key(const str& key) {
  if (!(key == "RETRIEVE" || key == "F_RETRIEVE" || key == "F_MESSAGE")) return false;
  // A defined key has run its own definition already.
  if (key == "RETRIEVE" && fixed_key_is_configured(key)) return false;
  const Mwi& mwi = services_.mwi;
  int n = -1;
  if (has_new_messages()) {
    n = identities_.current_identity();
  } else if (!parse_bool(setting(sid::mailbox_active), true)) {
    for (int i = 0; i < kIdentities && n < 0; ++i)
      if (mwi.HasMessage(i) || mwi.HasAccount(i)) n = i;
  }
  if (n < 0) {
    const str mailbox = setting(aid::user_mailbox, setting(sid::active_line).to_int(0));
    if (!mailbox.empty()) calls_.dial(kDialAnyDevice, mailbox, identities_.usable_identity_address(), str(), false);
    return true;
  }
  const int pending = status_msgs_first_pending();
  const bool voice_shown = pending == StatusMessageId::CurrentIdentityHasVoiceMessages ||
                           pending == StatusMessageId::PhoneHasVoiceMessages;
  if ((mwi.HasAccount(n) && voice_shown) || !mwi.HasMessage(n)) call_voice_mail(n);
  else show_text_message(n);
  return true;
}

// The identity's mailbox; while no mailbox is known, its voice messages'
// summary instead.
void gui_screens::call_voice_mail(int identity_index) {
  const bool known = !services_.mwi.GetAccount(identity_index).empty() ||
                     !setting(aid::user_mailbox, identity_index + 1).empty();
  if (known) dial_mailbox(kDialAnyDevice, identity_index);
  else if (services_.mwi.HasAccount(identity_index)) machine_.goto_state(gui_state::mwi);
}

void gui_screens::show_text_message(int identity_index) {
  Mwi& mwi = services_.mwi;
  if (!mwi.HasMessage(identity_index)) return;
  const Mwi::text_message& m = mwi.GetMessage(identity_index);
  events.raise(&screens_events::message_requested, gui_text::uri_user_or_host(m.sender), m.text, kTextMessageMs, 0);
  mwi.RemoveMessage(identity_index);
}

void gui_screens::enter_mwi() {
  const Mwi& mwi = services_.mwi;
  int i = identities_.current_identity();
  if (!mwi.HasAccount(i)) return;
  SelectionListCtx& selection_list = selection_list_;
  selection_list.clear();
  list<str> lines;
  lines.push_back(get_text(119));
  str realname = setting(aid::user_realname, i + 1);
  if (realname.empty()) {
    lines.push_back(identities_.stored_identity_address(i));
  } else {
    lines.push_back(realname);
    lines.push_back(str("(") + identities_.stored_identity_address(i) + ")");
  }
  lines.push_back(get_text(120) + " " + str(mwi.GetNewCount(i), 0) + " " + get_text(122));
  lines.push_back(str(mwi.GetOldCount(i), 0) + " " + get_text(123));
  lines.push_back(get_text(124));
  selection_list.setup(0, 0, 128, 52, 9, lines, list<str>(), 0, false, false, 0, true);
}

void gui_screens::display_mwi() {
  if (!services_.mwi.HasAccount(identities_.current_identity())) return;
  display_.set_softkeys(list<int>(), false);
  display_.draw_softkeys();
  selection_list_.draw();
}

// A text message is never removed unread: OK shows it as the message key
// does, CANCEL leaves it for later.
bool gui_screens::key_on_mwi(const str& key) {
  int i = identities_.current_identity();
  const bool has_text = !services_.mwi.GetMessageText(i).empty();
  if (key == "CANCEL" || key == "F_CANCEL") {
    machine_.goto_best_state(true);
    return false;
  }
  if (key == "ENTER" || key == "F_OK") {
    if (has_text) {
      machine_.goto_best_state(true);
      show_text_message(i);
      return true;
    }
    dial_mailbox(gui_dialing::audio_device_of_key(key), i);
    return true;
  }
  if (key == "F_UP" || key == "UP") {
    selection_list_.up(4);
    return true;
  }
  if (key == "F_DOWN" || key == "DOWN") {
    selection_list_.down(4);
    return true;
  }
  if (key == "OFFHOOK" || key == "SPEAKER" || key == "HEADSET_OFFHOOK") {
    if (!has_text) dial_mailbox(gui_dialing::audio_device_of_key(key), i);
    return true;
  }
  return false;
}
