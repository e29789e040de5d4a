// What the phone's GUI asks of the phone, the web server and the TR-069
// client.

#include "phone/phone_gui_host.h"

#include "phone/phone.h"
#include "phone/startup.h"

void phone_gui_host::send_state(gui_state state, const char* method) {
  ph_.send_state(gui_state_number(state), method);
}

void phone_gui_host::send_clock_offset() { ph_.send_clock_offset(); }

DisplayDevice* phone_gui_host::display() { return ph_.display.get(); }

str phone_gui_host::page_dir() const { return html_dir; }

bool phone_gui_host::has_web_push_clients() { return webserver::xml_connection_count() != 0; }

void phone_gui_host::push_web_status(const str& fragment) { ph_.web.push(fragment); }

bool phone_gui_host::web_dialing_allowed() { return ph_.web.dialing_allowed(); }

unsigned phone_gui_host::max_conference_members() const { return ph_.max_conference_members(); }

void phone_gui_host::request_reboot(bool force, bool reset) { ph_.sip.reboot_request(force, reset); }

void phone_gui_host::identities_unregistered() {
  // Deferred factory resets and reboots wait for the identities to
  // unregister: the last one has.
  if (ph_.factory_reset_timer.armed()) {
    ph_.factory_reset_timer.stop();
    phone::reset_and_reboot(nullptr, nullptr);
  }
  if (ph_.reboot_timer.armed()) {
    ph_.reboot_timer.stop();
    phone::reboot_proc(nullptr, nullptr);
  }
}

bool phone_gui_host::update_failed() const { return ph_.failed_update != 0; }

bool phone_gui_host::update_confirmation_pending() const { return ph_.update_confirmation_pending; }

bool phone_gui_host::reboot_pending() const { return ph_.reboot_pending; }

void phone_gui_host::set_update_confirmation_pending(bool pending) { ph_.update_confirmation_pending = pending; }

void phone_gui_host::reset_failed_update() { phone::reset_swupd_failed(nullptr, nullptr); }

void phone_gui_host::clear_failed_update() { ph_.failed_update = 0; }

void phone_gui_host::start_tr69() { ph_.tr69_client.init(); }

void phone_gui_host::pause_watchdog(int seconds) { phone::WatchdogPause(seconds); }
