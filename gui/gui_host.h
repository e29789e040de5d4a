#pragma once
// What the GUI is handed at construction: the objects below it that it
// works with, and gui_host, the little it needs of the phone and of the
// layers above it (the web server, the TR-069 client). The phone hands its
// own objects and its adapter (phone/gui_host.cpp); tests hand theirs and a
// quiet host. Every object handed in outlives the GUI's use of it.

#include "core/lpcp_link.h"
#include "core/str.h"
#include "gui/state/gui_state.h"
#include "provisioning/provisioning_host.h"

class CallControl;
class ContactManagerRegistry;
class DisplayDevice;
class EmergencyCalls;
class EventMonitor;
class KeyHandler;
class MediaInterface;
class Mwi;
class Presence;
class ReplacementPlan;
class dns_resolver;
class gui_object;
class ntp_client;
class sip_interface;

class gui_host {
 public:
  virtual ~gui_host() = default;

  // ---- lid -------------------------------------------------------------------
  // A step of the state machine ("enter", "leave", "display", "key" ...)
  // reported to lid as "STATE".
  virtual void send_state(gui_state state, const char* method) = 0;
  // The local time's offset from UTC to lid, after the time zone changed.
  virtual void send_clock_offset() = 0;
  // The display device; null until the phone's start-up has made it.
  virtual DisplayDevice* display() = 0;
  // Whether this GUI drives the tone generator and the audio paths: the
  // phone's GUI does, a GUI on its own does not.
  virtual bool drives_audio() const = 0;
  // The web pages' directory.
  virtual str page_dir() const = 0;

  // ---- the web server ----------------------------------------------------------
  // Whether web clients wait for pushed call states, and one push to them.
  virtual bool has_web_push_clients() = 0;
  virtual void push_web_status(const str& fragment) = 0;
  // Whether the web page may dial.
  virtual bool web_dialing_allowed() = 0;

  // ---- the phone ---------------------------------------------------------------
  virtual unsigned max_conference_members() const = 0;
  // The SIP stack's reboot request (unregister first, then reboot).
  virtual void request_reboot(bool force, bool reset) = 0;
  // The last usable identity has left: a factory reset or reboot that
  // waited for the identities to unregister happens now.
  virtual void identities_unregistered() = 0;
  // The update states the status messages show.
  virtual bool update_failed() const = 0;
  virtual bool update_confirmation_pending() const = 0;
  virtual bool reboot_pending() const = 0;
  virtual void set_update_confirmation_pending(bool pending) = 0;
  // The failed update: its stored mark reset, and forgotten.
  virtual void reset_failed_update() = 0;
  virtual void clear_failed_update() = 0;
  // The TR-069 client takes over provisioning.
  virtual void start_tr69() = 0;
  // A long piece of work ahead: lid's watchdog waits at least this long
  // (at least a minute) for the next keep-alive.
  virtual void pause_watchdog(int seconds) = 0;
};

// The objects below the GUI that it uses directly.
struct gui_links {
  gui_host& host;
  lpcp_link& lpcp;
  // Where the media requests go.
  MediaInterface& media;
  sip_interface& sip;
  EmergencyCalls& emergency;
  Presence& presence;
  Mwi& mwi;
  ContactManagerRegistry& contacts;
  dns_resolver& dns;
  ntp_client& ntp;
  EventMonitor& events;
  CallControl& call_control;
  KeyHandler& key_handler;
  // Turns the identities' plain event-list entries into key definitions.
  ReplacementPlan& replacement_plan;
};

// The phone's GUI, for the callbacks that come without a context (the web
// client's and the directory's answers, presence and time events, the
// minibrowser's text functions); null while none is registered. The phone
// registers its GUI for the GUI's lifetime; it is also the host whose
// values provisioning URLs take.
gui_object* running_gui();

class running_gui_registration {
 public:
  explicit running_gui_registration(gui_object* gui);
  ~running_gui_registration();
  running_gui_registration(const running_gui_registration&) = delete;
  running_gui_registration& operator=(const running_gui_registration&) = delete;

 private:
  gui_object* gui_;
  gui_object* previous_;
  provisioning_host_registration provisioning_;
};
