#include "gui/fkey_actions/keys_sip_subscriber.h"

#include "gui/fkey_actions/fkey_actions.h"
#include "gui/keys/keys.h"

keys_sip_subscriber::keys_sip_subscriber(gui_keys& keys, gui_fkey_actions& actions, call_event_list& events)
    : keys_(keys), actions_(actions), registration_(events, *this) {}

void keys_sip_subscriber::InterfaceCallProgress(const str& id, bool flag) { keys_.InterfaceCallProgress(id, flag); }
void keys_sip_subscriber::IfOcsBossAdminState(int key, int state) { keys_.IfOcsBossAdminState(key, state); }
void keys_sip_subscriber::if_fkey_notify(const xml_tree& document, const str& part) {
  keys_.if_fkey_notify(document, part);
}
void keys_sip_subscriber::if_presence(const str& basic, const str& entity, const str& activity, const str& user_input) {
  keys_.if_presence(basic, entity, activity, user_input);
}
void keys_sip_subscriber::if_key_mapping(const str& call_id, const str& body) { keys_.if_key_mapping(call_id, body); }
void keys_sip_subscriber::if_shared_line_state(const str& uris, const str& appearance, const str& state) {
  actions_.if_shared_line_state(uris, appearance, state);
}
void keys_sip_subscriber::if_line_seize(const str& call_id, bool active) { actions_.if_line_seize(call_id, active); }
void keys_sip_subscriber::if_x_buttons(const str& identity, const str& from, const str& body) {
  actions_.if_x_buttons(identity, from, body);
}
