// The minibrowser on the GUI: the host that tells documents of the list's
// rested selection, fetches through fetch_url and reaches the settings and the components beside the
// browser; and the gui_object members that forward to the browser.

#include <map>

#include "core/log.h"
#include "gui/keys/fkey_type_names.h"
#include "gui/gui_minibrowser.h"
#include "gui/gui.h"
#include "provisioning/prov_utils.h"
#include "provisioning/provisioning.h"
#include "settings/language.h"
#include "settings/settings.h"
#include "gui/lists/contact_list_screens.h"

namespace {

// Fetches under way: fetch_url's callback has only its tag to find the
// browser's continuation by. A host drops its own when it goes.
struct pending_fetch {
  const gui_mb_host* owner;
  minibrowser::fetch_done done;
};

std::map<int, pending_fetch>& pending_fetches() {
  static std::map<int, pending_fetch> fetches;
  return fetches;
}

int next_fetch_tag() {
  static int tag = 0;
  return ++tag;
}

void on_fetched(const WebUri&, const str& tag, int status, const str& body) {
  auto it = pending_fetches().find(tag.to_int(0));
  if (it == pending_fetches().end()) return;
  minibrowser::fetch_done done = std::move(it->second.done);
  pending_fetches().erase(it);
  if (done) done(status, body);
}

}  // namespace

gui_mb_host::~gui_mb_host() {
  for (auto it = pending_fetches().begin(); it != pending_fetches().end();) {
    if (it->second.owner == this) it = pending_fetches().erase(it);
    else ++it;
  }
}

// ---- the selection list --------------------------------------------------------

// The list waits `arg` ms after each change of the selection before it
// tells the listener.
void gui_mb_host::list_set_listener(int arg, minibrowser::list_listener listener) {
  listener_ = std::move(listener);
  listener_arg_ = arg;
  if (listener_ && arg > 0) gui_.selection_list.set_inform_callback(static_cast<unsigned>(arg), on_list_inform);
  else gui_.selection_list.set_inform_callback(0, nullptr);
}

void gui_mb_host::on_list_inform(const str& timer_name, TimerManager* manager) {
  TimerManager::ManagerTimer* entry = manager != nullptr ? manager->Find(timer_name) : nullptr;
  SelectionListCtx* l = entry != nullptr ? static_cast<SelectionListCtx*>(entry->data1) : nullptr;
  gui_object* gui = l != nullptr ? dynamic_cast<gui_object*>(l->flush_target()) : nullptr;
  if (gui == nullptr) return;
  gui_mb_host& host = gui->mb_.host;
  if (!host.listener_) return;
  minibrowser::list_listener listener = host.listener_;  // it may set another
  listener(host.listener_arg_, l->selected_iterators().value_text());
}

// ---- state machine, keys and text entry ------------------------------------------

void gui_mb_host::execute_key(const str& key) { gui_.keys_component().unhandled_key(key); }
// ---- fetching ------------------------------------------------------------------

void gui_mb_host::fetch(const WebUri& uri, int option, minibrowser::fetch_done done) {
  int tag = next_fetch_tag();
  pending_fetches()[tag] = pending_fetch{this, std::move(done)};
  gui_.fetch_component().fetch_url(uri, on_fetched, str(tag, 0), option);
}

void gui_mb_host::replace_query_variables(WebUri& uri) {
  uri = gui_.replace_query_variables(uri, str(), str());
}

// ---- phone and calls ---------------------------------------------------------------

void gui_mb_host::make_dial_uri(const str& number, str& uri) {
  uri = gui_.dialing_component().make_dial_uri(
      number, static_cast<unsigned>(gui_.identities_component().current_identity()), false, true, false);
}

void gui_mb_host::remove_cmd(str& definition) { definition = mb_remove_cmd(definition); }

void gui_mb_host::dial(int audio_device, const str& number) {
  gui_.calls_component().dial(audio_device, number, gui_.identities_component().usable_identity_address(), str(),
                              false);
}

void gui_mb_host::cmc_for_active_call(bool end) { gui_.call_features_component().cmc_for_active_call(end); }

void gui_mb_host::set_led_by_name(int number, const str& mode, const str& colour) {
  gui_.keys_component().set_led_by_name(number, mode, colour);
}

void gui_mb_host::addressbook_list(list<str>& items, list<str>& values) {
  list<str> extras;
  gui_phonebook& book = gui_.phonebook_component();
  book.tbook_list_texts(book.tbook_entries, book.tbook_list_format(), items, values, extras);
}

void gui_mb_host::run(minibrowser::effect what, const str& value) {
  using minibrowser::effect;
  switch (what) {
    case effect::notify_identities:
      if (gui_.store() != nullptr) gui_.store()->ApplyInitially();
      return;
    case effect::reset_swupd_failed:
      gui_.reset_failed_update();
      return;
    case effect::clear_swupd_failed_flag:
      gui_.clear_failed_update();
      return;
    case effect::check_firmware:
      provisioning_check_firmware(gui_);
      return;
    case effect::software_update:
      software_update_decision(gui_, "swupdavailable", "yes");
      return;
    case effect::software_update_start:
      software_update_start(gui_);
      return;
    case effect::software_update_cancel:
      software_update_cancel(gui_);
      return;
    case effect::look_up_firmware_via_dns:
      ProvUtils::UcLookUpFirmwareUpdateViaDNS(gui_, gui_.links().web_client, true);
      return;
    case effect::agent_key:
      gui_.keys_component().handle_agent_key(value);
      return;
    case effect::check_sync:
      gui_.identities_component().check_sync();
      return;
    case effect::cycle_input_mode:
      gui_.edit_component().cycle_input_mode();
      return;
    case effect::barge_in:
      gui_.fkey_actions_component().barge_in_answered(value == "yes");
      return;
    case effect::call_list_prepare_to_dial:
      gui_.call_list_screen().OnCallListPrepare2Dial(value);
      return;
    case effect::call_list_dial:
      gui_.call_list_screen().OnCallListDial(value);
      return;
    case effect::call_list_transfer:
      gui_.call_list_screen().OnCallListTransfer(value);
      return;
    case effect::call_list_clear:
      gui_.call_list_screen().OnCallListClear(value);
      return;
    case effect::call_list_delete:
      gui_.call_list_screen().OnCallListDelete(value);
      return;
    case effect::call_list_save:
      gui_.call_list_screen().OnCallListSave(value);
      return;
    case effect::contact_dial:
      gui_.contact_list_screen().OnContactDial(value);
      return;
    case effect::contact_transfer:
      gui_.contact_list_screen().OnContactTransfer(value);
      return;
    case effect::contact_query: {
      unsigned request = 0;
      gui_.contact_list_screen().OnContactQuery(value, gui_.current_identity_number(), request);
      return;
    }
    case effect::collapse_group:
      gui_.contact_list_screen().OnCollapseGroup();
      return;
    default:
      // An action no screen of this GUI offers.
      log_printf(LOG_NOTICE, LOG_MOD_GUI, "Minibrowser: action %d not available here\n", static_cast<int>(what));
      return;
  }
}

// ---- gui_object's members ------------------------------------------------------------

bool gui_object::minibrowser_owns_screen() const { return mb_.browser.is_active(); }
bool gui_object::mb_shows_context() { return minibrowser_owns_screen(); }

void gui_object::mb_clear_contexts() { mb_.browser.clear_contexts(); }

void gui_object::show_message(const str& title, const str& text, int ms, int flag) {
  fetch_.message_id = mb_component().browser.show_message(title, text, ms, flag != 0);
}

// The question is the minibrowser's decision screen (xml/gui/decision.xml);
// its answer comes back as the action's fragment command.
void gui_object::show_decision(const str& title, const str& text, bool yes, bool no, bool abort,
                               const str& action) {
  log_printf(LOG_NOTICE, LOG_MOD_GUI, "decision question %s\n", action.c_str());
  mb_component().browser.show_decision(title, text, yes, no, abort, action);
}

void gui_object::close_message(int id, bool stay) { mb_component().browser.close_message(id, stay); }
void gui_object::show_web_address() { mb_component().browser.show_web_address(); }
void gui_object::MbRegisterFunctions() { mb_component().browser.MbRegisterFunctions(); }

void gui_object::MbAddVar(const str& name, const str& kind, mb_function handler, const str& value, bool global) {
  mb_component().browser.MbAddFunction(kind, name, handler, value, global);
}


bool gui_object::MbOpenXml(const str& path, bool new_context, const str& fragment, bool trusted) {
  return mb_component().browser.MbOpenXml(path, new_context, fragment, trusted);
}

void gui_object::MbOpenUrl(const str& source, bool new_context, const WebUri& uri) {
  mb_component().browser.MbOpenUrl(source, new_context, uri);
}


// Loaded into the front context like a link, so that the document keeps
// its address: going back from the documents it leads to fetches it again.
void gui_object::MbFetchDocument(const WebUri& uri) {
  mb_component().browser.MbLoadUrl(replace_query_variables(uri, str(), str()), false, false);
}
void gui_object::mb_release_key_busy() { mb_component().browser.release_key_busy(); }
void gui_object::MbClose(bool suspend, bool all) { mb_component().browser.MbClose(suspend, all); }
void gui_object::MbRefresh() { mb_component().browser.MbRefresh(); }

int gui_object::mb_stack_size() { return mb_.browser.stack_size(); }
int gui_object::mb_url_history_size() { return mb_.browser.url_history_size(); }
int gui_object::mb_softkey_count() { return mb_.browser.softkey_count(); }
