// Event-package notifications for the keys: NOTIFY bodies offered to the
// XML-defined keys (and to the definition or action URL of the setting
// action_received_subscr_notify_url), presence and boss/admin states on the
// keys that watch an entity, and the 199 report of a calling channel.

#include "core/log.h"
#include "gui/calls/calls.h"
#include "gui/keys/keys.h"
#include "gui/state/state_machine.h"
#include "settings/language.h"
#include "settings/settings.h"

namespace {

constexpr int kCallProgressMessageMs = 5000;
constexpr int kCallProgressText = 1186;
constexpr int kNotifyEvent = 2;

// The definitions a notification is offered to, in this order: function
// keys, soft keys, fixed keys, general-purpose and per-identity keys.
struct key_group_span {
  int group;
  int count;
};
constexpr key_group_span kNotifiedGroups[] = {{0, 138}, {4, 4}, {3, 12}, {5, 7}, {6, 12}};

// The definition the setting action_received_subscr_notify_url gives
// when it holds XML; it lives as long as the program.
FkeyDefinition& received_notify_definition() {
  static FkeyDefinition definition;
  return definition;
}

str presence_state_text(const str& basic, const str& activity, const str& user_input) {
  if (user_input == "active") return str(activity == "rp:unknown" ? "AVAILABLE" : "ACTIVE");
  // A plain PIDF tuple says only open or closed: open without an activity
  // is available.
  if (basic == "open")
    return str(activity.empty() || activity == "rp:unknown" || activity == "rp:away" ? "AVAILABLE" : "ACTIVE");
  if (basic == "closed") return str("ACTIVE");
  if (basic == "ringing") return str("RINGING");
  if (basic == "unavailable") return str("UNAVAILABLE");
  if (basic == "active") return str(activity == "available" ? "AVAILABLE" : "ACTIVE");
  return str(basic == "connected" ? "AVAILABLE" : "ACTIVE");
}

const char* bossadmin_state_text(int code) {
  if (code == 1) return "IN_A_CALL";
  if (code == 2) return "HOLDING_BOSSADMIN";
  return "UNKNOWN";
}

}  // namespace

smap<str, str> gui_keys::notify_part_headers(const str& part) {
  smap<str, str> headers;
  for (const str& line : part.tokenize(str("\r\n"), str(" \t\r\n"), true)) {
    const int colon = line.find(':');
    if (colon < 1) continue;
    headers.insert(line.left(colon), line.substr(colon + 1));
  }
  return headers;
}

bool gui_keys::offer_notify(FkeyDefinition& definition, const xml_tree& body, const smap<str, str>& headers) {
  if (!definition.ApplyNotify(body, headers)) return false;
  events.raise(&keys_events::fkey_action_requested, definition, kNotifyEvent);
  return true;
}

void gui_keys::if_fkey_notify(const xml_tree& body, const str& part) {
  const smap<str, str> headers = notify_part_headers(part);
  bool applied = false;
  for (const key_group_span& g : kNotifiedGroups)
    for (int i = 0; i < g.count; ++i)
      applied = offer_notify(get_fkey_definition(i, g.group), body, headers) || applied;
  // The soft keys of the idle screen show the labels the notification set.
  if (applied && machine_.is_idle_state()) machine_.DisplayState();
  const str action = setting(sid::action_received_subscr_notify_url).trim();
  if (action.starts_with("<")) {
    FkeyDefinition& definition = received_notify_definition();
    definition.Load(action, 0, current_identity_number(), false, fkey_actions_);
    if (settings_.store() != nullptr)
      settings_.store()->set_value(sid::action_received_subscr_notify_url, definition.GetSettingText());
    (void)offer_notify(definition, body, headers);
  } else if (!action.empty()) {
    events.raise(&keys_events::action_url_posted, action);
  }
}

void gui_keys::if_presence(const str& basic, const str& entity, const str& activity, const str& user_input) {
  if (entity.empty()) return;
  const int key = find_fkey_by_type_and_uri(str("presence"), entity);
  if (key < 0 || key >= kFkeys) return;
  fkeys[key].SetState(presence_state_text(basic, activity, user_input));
}

int gui_keys::if_bossadmin_key(int identity, const str& uri) {
  const int key = find_fkey_by_type_and_uri(str("bossadmin"), uri);
  if (key < 0) return key;
  return fkey_identity_text(key).to_int(0) == identity + 1 ? key : -1;
}

void gui_keys::IfOcsBossAdminState(int key, int code) {
  if (key < 0 || key >= kFkeys) return;
  fkeys[key].SetState(str(bossadmin_state_text(code)));
  log_printf(LOG_DEBUG0, LOG_MOD_GUI, "GUI: IfOcsBossAdminState: key %d state %s\n", key,
             fkeys[key].GetState().c_str());
}

void gui_keys::InterfaceCallProgress(const str& id, bool event) {
  const int flag = event ? 1 : 0;
  log_printf(LOG_DEBUG2, LOG_MOD_GUI, "InterfaceCallProgress(%s, %d)\n", id.c_str(), flag);
  gui_calls::channel_iterator c = calls_.find_channel_by_id_text(id);
  if (!c.valid()) {
    log_printf(LOG_DEBUG0, LOG_MOD_GUI, "gui_object::InterfaceCallProgress: gui id %s not found; evt=%d\n", id.c_str(),
               flag);
    return;
  }
  if (c->call_state == line_status::ringback) c->set_call_state(line_status::calling);
  if (flag == 0)
    events.raise(&keys_events::message_requested, calls_.remote_contact_text(*c), get_text(kCallProgressText),
                 kCallProgressMessageMs, 0);
  machine_.DisplayState();
}
