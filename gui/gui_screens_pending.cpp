// Entry points of the other GUI screens, the status messages, ringers and
// tone schemes, the phone book, provisioning, languages, time zones and
// the minibrowser, whose bodies come with those parts of the GUI.

#include "core/pending.h"
#include "emergency/emergency_calls.h"
#include "gui/gui_object.h"
#include "provisioning/provisioning.h"
#include "gui/status_messages.h"

void gui_object::show_message(const str&, const str&, int, int) { PENDING("gui_object::show_message"); }
void gui_object::close_message(int, bool) { PENDING("gui_object::close_message"); }
void gui_object::show_web_address() { PENDING("gui_object::show_web_address"); }
void gui_object::MbRegisterFunctions() { PENDING("gui_object::MbRegisterFunctions"); }
void gui_object::MbAddVar(const str&, const str&, mb_function, const str&, bool) { PENDING("gui_object::MbAddVar"); }
void gui_object::MbRemoveVar(const str&, const str&) { PENDING("gui_object::MbRemoveVar"); }
void gui_object::MbOpenXml(const str&) { PENDING("gui_object::MbOpenXml"); }
bool gui_object::MbOnKey(const str&) {
  PENDING("gui_object::MbOnKey");
  return false;
}
void gui_object::mb_release_key_busy() { PENDING("gui_object::mb_release_key_busy"); }



