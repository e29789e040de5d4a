// Commands in a URL's fragment: document variables, a submenu, setting
// changes, and actions that dial, transfer or answer an update question.
// Everything but the variables and the submenu needs a URL that a trusted
// document (or the phone's own code) handed over; the actions that dial,
// transfer or update run on the next loop turn.

#include "core/log.h"
#include "core/text_util.h"
#include "gui/base/services.h"
#include "gui/edit/edit.h"
#include "gui/identities/identities.h"
#include "gui/lists/contact_list_screens.h"
#include "gui/minibrowser/browser.h"
#include "gui/minibrowser/private.h"

namespace minibrowser {

namespace {

// The value of the first pair named `name` becomes `value`; a pair is
// added when there is none.
void set_pair(list<pair<str, str>>& pairs, const str& name, const str& value) {
  for (pair<str, str>& p : pairs) {
    if (p.first == name) {
      p.second = value;
      return;
    }
  }
  pairs.push_back(pair<str, str>(name, value));
}

enum class when { deferred, both };

struct action_row {
  const char* name;
  when runs;
};

const action_row kActions[] = {
    {"calllistprepare2dial", when::deferred},
    {"calllistdial", when::deferred},
    {"calllisttransfer", when::deferred},
    {"contactdial", when::deferred},
    {"contacttransfer", when::deferred},
    {"numberdial", when::deferred},
    {"applyline", when::deferred},
    {"swupdfailed", when::deferred},
    {"swupdavailable", when::deferred},
    {"swupdboot", when::deferred},
    {"check_for_software_update_and_trigger_it", when::deferred},
    {"barge_in", when::deferred},
    {"calllistclear", when::both},
    {"calllistdelete", when::both},
    {"calllistsave", when::both},
    {"contactquery", when::both},
    {"collapsegroup", when::both},
    {"xsiacd", when::both},
};

}  // namespace

void browser::set_setting(const str& name, const str& value) {
  if (settings_.set_setting_by_name(name, value))
    log_printf(LOG_NOTICE, LOG_MOD_GUI, "Minibrowser: setting %s changed\n", name.c_str());
}

void mb_context::run_fragment_commands() {
  browser& owner = mb;
  fragment = split_pairs(uri.GetFragment(), '&', '=', true);
  const int generation = ++fragment_generation;
  // The commands run as the URL is loaded, before anything is fetched from
  // its host: what counts is the document that carried the URL, which
  // marks it trusted when it is trusted itself, not the host it names.
  const bool trusted = uri.IsTrusted();
  // Walk a copy: an action may load another URL into this context.
  list<pair<str, str>> pairs = fragment;
  list<pair<str, str>> kept;
  bool accepted = false;
  for (const pair<str, str>& p : pairs) {
    str command;
    str argument;
    p.first.split_at(":", command, argument);
    if (command == "menu") {
      set_menu_path(p.second);
    } else if (command == "var") {
      set_pair(doc_vars, argument, p.second);
    } else if (command == "clearvar") {
      doc_vars.clear();
    } else if (!trusted) {
      // Settings and actions only from trusted URLs.
    } else if (command == "set") {
      owner.set_setting(argument, p.second);
    } else if (command == "setcache") {
      set_pair(setting_cache, argument, p.second);
    } else if (command == "flush") {
      list<pair<str, str>> cache = setting_cache;
      setting_cache.clear();
      for (const pair<str, str>& entry : cache) owner.set_setting(entry.first, entry.second);
    } else if (command == "toggleset") {
      owner.settings_.toggle_setting_by_name(argument);
    } else if (command == "clearcache") {
      setting_cache.clear();
    } else if (command == "reloadset") {
      owner.identities_.check_sync();
    } else if (command == "next_edit_mode") {
      owner.edit_.cycle_input_mode();
    } else if (owner.MbAction(p.first, p.second, false)) {
      accepted = true;
      if (!owner.holds(this) || fragment_generation != generation) return;
      continue;
    }
    if (!owner.holds(this) || fragment_generation != generation) return;
    kept.push_back(p);
  }
  fragment = kept;
  if (trusted && !fragment.empty()) {
    str name = owner.timers_.Start("fragment functions", 0, &browser::MbRunFragmentFunctions, 0, &owner, nullptr, true);
    var_set* data = owner.timers_.GetData(name);
    if (data != nullptr) data->lists.insert("fragvars", fragment);
  }
  if (accepted) owner.MbRefresh();
}

void browser::MbRunFragmentFunctions(const str& timer_name, TimerManager* manager) {
  TimerManager::ManagerTimer* entry = manager->Find(timer_name);
  if (entry == nullptr) return;
  browser* b = static_cast<browser*>(entry->data1);
  list<pair<str, str>> pairs;
  if (entry->data != nullptr) {
    const list<pair<str, str>>* found = entry->data->lists.find("fragvars");
    if (found != nullptr) pairs = *found;
  }
  manager->Stop(timer_name);
  for (const pair<str, str>& p : pairs) b->MbAction(p.first, p.second, true);
}

bool browser::MbAction(const str& name, const str& value, bool deferred) {
  const action_row* row = nullptr;
  for (const action_row& r : kActions)
    if (name == r.name) row = &r;
  if (row == nullptr || (!deferred && row->runs != when::both)) return false;
  const str action = row->name;
  log_printf(LOG_NOTICE, LOG_MOD_GUI, "Minibrowser: action %s: %s\n", action.c_str(), value.c_str());
  const bool yes = value == "yes";
  const bool no = value == "no";
  if (action == "calllistprepare2dial") call_lists_.OnCallListPrepare2Dial(value);
  else if (action == "calllistdial") call_lists_.OnCallListDial(value);
  else if (action == "calllisttransfer") call_lists_.OnCallListTransfer(value);
  else if (action == "contactdial") contacts_.OnContactDial(value);
  else if (action == "contacttransfer") contacts_.OnContactTransfer(value);
  else if (action == "numberdial") dial(audio_device_of_key(str()), value);
  else if (action == "applyline") run(effect::notify_identities, value);
  else if (action == "swupdfailed") {
    if (yes) {
      run(effect::reset_swupd_failed, value);
      run(effect::check_firmware, value);
    }
    run(effect::clear_swupd_failed_flag, value);
  } else if (action == "swupdavailable") {
    if (yes) run(effect::software_update, value);
    else if (no) run(effect::software_update_cancel, value);
  } else if (action == "swupdboot") {
    if (yes) run(effect::software_update_start, value);
    else if (no) run(effect::software_update_cancel, value);
  } else if (action == "check_for_software_update_and_trigger_it") {
    run(effect::look_up_firmware_via_dns, value);
    run(effect::check_firmware, value);
  } else if (action == "barge_in") {
    // Every answer: a refused barge-in frees the appearance it seized.
    run(effect::barge_in, value);
  } else if (action == "calllistclear") call_lists_.OnCallListClear(value);
  else if (action == "calllistdelete") call_lists_.OnCallListDelete(value);
  else if (action == "calllistsave") call_lists_.OnCallListSave(value);
  else if (action == "contactquery") {
    // The query goes to the back end of the current identity.
    unsigned request = 0;
    contacts_.OnContactQuery(value, identities_.current_identity() + 1, request);
  } else if (action == "collapsegroup") contacts_.OnCollapseGroup();
  else if (action == "xsiacd") run(effect::agent_key, value);
  return true;
}

}  // namespace minibrowser
