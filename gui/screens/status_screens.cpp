// The status messages the GUI collects once a second, and the two states
// of the status-message screens: the list (Status_messages) and the inert
// details state.

#include "Common/ipv4_monitor/ipv4_monitor.h"
#include "contacts/mwi.h"
#include "core/files.h"
#include "core/log.h"
#include "gui/base/gui_records.h"
#include "gui/base/status_message_id.h"
#include "gui/base/status_messages.h"
#include "gui/minibrowser/browser.h"
#include "gui/screens/screens.h"
#include "provisioning/provisioning.h"
#include "settings/language.h"
#include "settings/settings.h"
#include "sip/sip_interface.h"
#include "xml/xml_tree.h"

namespace {

constexpr int kInactivityMs = 60000;
constexpr int kMarkReadMs = 1000;
constexpr int kPopupMs = 2000;
constexpr int kLowMemoryKib = 200;
constexpr int kDndRecord = 139;
const char kDefaultAdminPassword[] = "7391";
const char kStatusScreen[] = "xml/gui/state_status_messages.xml";
constexpr int kFirstDismissable = 1;  // the update message stays

using SM = StatusMessageId;

void set_message(int id, bool on, const str& text) {
  StatusMessageEntry* e = status_msgs_entry(id);
  if (e == nullptr) return;
  if (on) status_msgs_raise(*e, text);
  else status_msgs_clear(*e);
}

void clear_message(int id) { set_message(id, false, str()); }

// The same with a text made only when the message is on: most are off.
template <typename MakeText>
void set_message_made(int id, bool on, MakeText make) {
  if (on) set_message(id, true, make());
  else clear_message(id);
}

// "new <new> old <old>" with the language's words.
str voice_counts_text(unsigned fresh, unsigned old) {
  return str::format("%u %s %u %s", fresh, get_text(122).c_str(), old, get_text(123).c_str());
}

// A weak password: empty or the default administrator password.
bool weak_password(const str& value) { return value.empty() || value == kDefaultAdminPassword; }

}  // namespace

// ---- The collection pass ------------------------------------------------

void gui_screens::status_msgs_init() {
  for (int id = 0; id < kStatusMessageCount; ++id) status_msgs_entry(id)->id = id;
}

void gui_screens::collect_status_messages(const str& name, TimerManager* manager) {
  TimerManager::ManagerTimer* entry = manager != nullptr ? manager->Find(name) : nullptr;
  if (entry != nullptr && entry->data1 != nullptr) static_cast<gui_screens*>(entry->data1)->collect_status_pass();
}

void gui_screens::collect_status_pass() {
  int n = identities_.current_identity() + 1;
  status_msgs_begin_pass();
  set_message(SM::PhoneHasFirmwareUpdate, !services_.provisioning.software_update_url.empty(), get_text(291));
  set_message(SM::FirmwareUpdateFailed, services_.host.update_failed(), get_text(1224));
  set_message(SM::EthernetUnplugged, dialing_.ethernet_connected == 0, get_text(297));
  set_message(SM::PhoneWantsToUpdate, services_.host.update_confirmation_pending(), get_text(295));
  set_message(SM::PhoneWantsReboot, services_.host.reboot_pending(), get_text(782));
  set_message(SM::PhoneHasDisabledSipStack, services_.sip.is_stack_disabled(), get_text(974));
  set_message(SM::PhoneHasLowMemory, free_memory_bytes() / 1024 < kLowMemoryKib, get_text(975));
  clear_message(SM::PhoneRefusedHugeXcapSync);
  for (int k = 1; k <= kIdentities; ++k) {
    bool missing = identities_.identity_is_active(k) && !identities_.identity_is_usable(k) &&
                   identities_.identities[k - 1].registration_state != reg_state::configured;
    int own = SM::Identity01IsNotRegistered + k - 1;
    if (missing && k == n) {
      set_message(SM::CurrentIdentityIsNotRegistered, true, get_text(1141) + " " + identity_display_text(k));
      clear_message(own);
    } else if (missing) {
      set_message(own, true, get_text(1141) + " " + identity_display_text(k));
    } else {
      clear_message(own);
      if (k == n) clear_message(SM::CurrentIdentityIsNotRegistered);
    }
  }
  for (int k = 1; k <= kIdentities; ++k) {
    bool limited = identities_.identity_is_active(k) && identities_.identity_is_usable(k) && identities_.identity_is_ocs(k) &&
                   identities_.ocs_identity_state(k) == 0;
    set_message_made(SM::Identity01ExtendedRegInfo + k - 1, limited,
                     [&] { return str(k, 0) + " " + identities_.ocs_identity_status_text(k); });
  }
  clear_message(SM::PhoneKnowsCallCanBeCompleted);
  const str cc_uri = calls_.marks.cc_uri;
  if (cc_uri.empty() || features_.cc_subscribed == 0) {
    clear_message(SM::PhoneIsWaitingForCallCompletion);
  } else {
    str party = phonebook_.format_remote_identity(cc_uri);
    if (features_.cc_remote_idle == 0) {
      str text = get_text(1048);
      int at = text.find("%dst");
      text = at >= 0 ? text.left(at) + party + text.substr(at + 4) : party + " " + text;
      set_message(SM::PhoneIsWaitingForCallCompletion, true, text);
    } else {
      clear_message(SM::PhoneIsWaitingForCallCompletion);
      set_message(SM::PhoneKnowsCallCanBeCompleted, true, party + " " + get_text(1049));
    }
  }
  set_message_made(SM::CurrentIdentityForewardsWhenBusy, features_.redirect_busy_active(n),
                   [&] { return get_text(816) + ": " + features_.redirect_busy_target(n); });
  set_message_made(SM::CurrentIdentityForewardsAfterTimeout, features_.redirect_timeout_active(n),
                   [&] { return get_text(817) + ": " + features_.redirect_timeout_target(n); });
  set_message_made(SM::CurrentIdentityForewardsAlways, features_.redirect_always_active(n),
                   [&] { return get_text(815) + ": " + features_.redirect_always_target(n); });
  set_message(SM::PhoneWaitsOnNtpServer, ntp_wait_timer.armed(), get_text(1183));
  set_message(SM::PhoneCannotReachNtpServer, ntp_unreachable, get_text(1184));
  set_message(SM::DfksFailed, identities_.dfks_failed != 0, get_text(1196));
  bool warn = !setting_bool(sid::ignore_security_warning);
  set_message(SM::PhoneHasNoHttpPassword, warn && weak_password(setting(sid::http_pass)), get_text(797));
  set_message(SM::PhoneHasNoAdminPassword, warn && weak_password(setting(sid::admin_mode_password)), get_text(796));
  set_message_made(SM::PhoneIsLocked, setting_bool(sid::keyboard_lock),
                   [] { return str("\xee\xac\x82") + get_text(1160); });
  // The record's second text: a reset sets it to "off", a server's "dnd" state sets it.
  bool dnd = calls_.dnd_allowed(n) || !keys_.fkey_remote_states[kDndRecord].c.equals(str("off"));
  set_message_made(SM::CurrentIdentityIsDnd, dnd, [] { return str("\xe0\xa1\x90") + get_text(290); });
  set_message(SM::PhoneHasIncomingPublicAnnouncement, audio_.mcpa_active != 0, "PA");
  collect_message_waiting(n - 1);
  int missed = call_lists_.GetMissedCounter();
  if (missed < 1) {
    clear_message(SM::PhoneHasMissedCalls);
  } else {
    if (missed != status_missed_seen) clear_message(SM::PhoneHasMissedCalls);
    set_message(SM::PhoneHasMissedCalls, true, missed_calls_text(missed));
  }
  status_missed_seen = missed;
  const identity_state& record = identities_.identities[n - 1];
  bool desktop = identities_.identity_is_active(n) && identities_.identity_is_usable(n) &&
                 record.desktop_type.field(0, ';').trim() == "text/plain";
  set_message(SM::ServerMessageToBeShownDirectly, desktop, record.desktop_text);
  set_message(SM::IPv4Conflict, ipv4_conflict_detected(), get_text(1201));
  const provisioning_data& provisioning = services_.provisioning;
  const bool acs = setting_bool(sid::tr69_use_acs);
  set_message_made(SM::PhoneProvisioningStarting, provisioning.is_starting(),
                   [&] { return provisioning_status_text(settings_.store(), acs); });
  set_message_made(SM::PhoneProvisioningInProgress, provisioning.is_active(),
                   [&] { return provisioning_eta_text(settings_.store(), provisioning, acs); });
  set_message_made(SM::PhoneProvisioningFailed, provisioning.has_failed(),
                   [&] { return provisioning_failed_text(acs); });
  str direct = status_msgs_first_pending_text();
  status_msgs_set_current_text(direct);
  if (!direct.equals(status_direct_seen, true)) {
    status_direct_seen = direct;
    machine_.DisplayState(false, false);
  }
}

void gui_screens::collect_message_waiting(int account) {
  const Mwi& mwi = services_.mwi;
  bool any_text = false;
  unsigned new_sum = 0, old_sum = 0;
  for (int i = 0; i < kIdentities; ++i) {
    any_text = any_text || mwi.HasMessage(i);
    new_sum += mwi.GetNewCount(i);
    old_sum += mwi.GetOldCount(i);
  }
  set_message(SM::PhoneHasTextMessages, any_text, get_text(121));
  set_message(SM::CurrentIdentityHasTextMessages, mwi.HasMessage(account), get_text(121));
  unsigned fresh = mwi.GetNewCount(account);
  if (fresh > status_voice_seen) clear_message(SM::CurrentIdentityHasVoiceMessages);
  set_message_made(SM::CurrentIdentityHasVoiceMessages, mwi.HasAccount(account),
                   [&] { return voice_counts_text(fresh, mwi.GetOldCount(account)); });
  status_voice_seen = fresh;
  if (new_sum > status_voice_total_seen) clear_message(SM::PhoneHasVoiceMessages);
  set_message_made(SM::PhoneHasVoiceMessages, new_sum != 0 || old_sum != 0,
                   [&] { return voice_counts_text(new_sum, old_sum); });
  status_voice_total_seen = new_sum;
}

// ---- Status_messages ------------------------------------------------------

str gui_screens::status_message_document_text(const str& empty_text) {
  return xml_escape(status_message_list_text(empty_text)).replace_all("$(", "$ (").replace_all("$[", "$ [");
}

void gui_screens::add_status_message_function() {
  minibrowser::browser& b = documents_.browser();
  if (b.MbHasVar("$", "status_message")) return;
  b.MbAddVar(
      "$", "status_message",
      [](const str&, const str&, const str&, const str&, str&) { return status_message_document_text(get_text(154)); },
      str(), true);
}

bool gui_screens::status_screen_on_top() {
  minibrowser::browser& b = documents_.browser();
  return b.has_context() && b.current().owner_state == gui_state::status_messages;
}

void gui_screens::enter_status_messages() {
  restart_inactivity();
  minibrowser::browser& b = documents_.browser();
  if (status_screen_on_top()) {
    b.current().shown = 1;
    documents_.refresh();
    return;
  }
  minibrowser::mb_context& screen = b.push_context();
  add_status_message_function();
  WebUri uri = file_uri_of_path(kStatusScreen);
  uri.SetTrusted(true);
  b.MbSetListCallback(screen, kMarkReadMs, [this](int, const str&) { mark_status_message_read(); });
  b.MbLoadUrl(uri, false, false);
}

void gui_screens::leave_status_messages() {
  if (status_screen_on_top()) documents_.browser().close_quietly();
  inactivity_timer.stop();
}

int gui_screens::selected_status_message() { return documents_.browser().selected_item_id().to_int(0); }

bool gui_screens::key_on_status_messages(const str& key) {
  if (key == "ENTER" || key == "F_OK" || key == "F_DETAILS") {
    int id = selected_status_message();
    if (id < 0 || id >= kStatusMessageCount ||
        !status_callbacks.call(ComposedId("StatusMessage", StatusMessageId::ToString(id), str())))
      events.raise(&screens_events::message_requested, get_text(1142), get_text(1170), kPopupMs, 0);
    return false;
  }
  if (key == "CANCEL" || key == "F_CANCEL") {
    machine_.goto_best_state(false);
    return false;
  }
  if (key == "F_DELETE") {
    int id = selected_status_message();
    if (id >= kFirstDismissable && id < kStatusMessageCount) {
      status_msgs_set_dismissed(*status_msgs_entry(id), true);
      documents_.refresh();
    }
    return false;
  }
  if (key.length() == 1 && key[0] == '*') {
    for (int id = 0; id < kStatusMessageCount; ++id) status_msgs_set_dismissed(*status_msgs_entry(id), false);
    documents_.refresh();
    return true;
  }
  return false;  // the generic key actions follow
}

// The selection rested on a message: its unread mark goes at once, the
// order changes at the next evaluation of the document.
void gui_screens::mark_status_message_read() {
  if (!documents_.owns_screen()) return;
  minibrowser::browser& b = documents_.browser();
  minibrowser::mb_context& c = b.current();
  int id = selected_status_message();
  int index = selection_list_.selected_index();
  if (index < 0 || index >= c.items.count() || id < kFirstDismissable || id >= kStatusMessageCount) return;
  str& text = *c.items.at(index);
  if (!text.starts_with("*")) return;
  text = text.substr(1);
  status_msgs_entry(id)->seen = true;
  b.MbRedrawList();
}

// ---- Status_msg_details ---------------------------------------------------

void gui_screens::status_details_timeout(void* screens, void*) {
  static_cast<gui_screens*>(screens)->machine_.on_key("CANCEL");
}

void gui_screens::restart_status_details_timer() {
  TIMEOUT_START(inactivity_timer, kInactivityMs, status_details_timeout, 0, this, nullptr);
}
