// The minibrowser on the GUI: the host that carries out the documents'
// effects on provisioning, and the gui_object members that forward to the
// browser.

#include "core/log.h"
#include "gui/gui_minibrowser.h"
#include "gui/gui.h"
#include "provisioning/prov_utils.h"
#include "provisioning/provisioning.h"
#include "settings/language.h"
#include "settings/settings.h"

void gui_mb_host::run(minibrowser::effect what, const str&) {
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
    default:
      // The keys and the key actions carry out the others.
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
