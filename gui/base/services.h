#pragma once
// What the GUI's components are handed that is not a GUI component: the
// settings they read, the phone's host (lid's reports, the web server, the
// update states), the link to lid, the named timers, the media requests,
// the SIP stack's actions, the contacts and the phone's other services.
// phone/ builds one gui_services and hands it to the GUI; tests build
// theirs with a quiet host. Every object it names outlives the GUI.

#include "core/event_list.h"
#include "core/lpcp_link.h"
#include "core/str.h"
#include "gui/state/gui_state.h"
#include "settings/setting_ids.h"

class CallControl;
class ContactManagerRegistry;
class Dispatcher;
class DisplayDevice;
class EmergencyCalls;
class EventMonitor;
class KeyHandler;
class MediaInterface;
class Mwi;
class Presence;
class ReplacementPlan;
class TimerManager;
class XcapClient;
class call_events;
class dns_resolver;
class ntp_client;
class settings;
class sip_interface;
class tftpclient;
class webclient;
struct provisioning_data;
struct url_fetcher;

// The settings the GUI reads: a small view over the store (null: every
// setting reads empty, false or absent). Tests that fake a few settings
// override the reads.
class gui_settings_view {
 public:
  gui_settings_view() = default;
  explicit gui_settings_view(settings* store) : store_(store) {}
  virtual ~gui_settings_view() = default;
  gui_settings_view(const gui_settings_view&) = default;
  gui_settings_view& operator=(const gui_settings_view&) = default;

  // The text of a scalar setting, of an indexed one (per-identity settings
  // take 1..12).
  virtual str setting(sid::setting_name id);
  virtual str setting(aid::array_setting_name id, int index);
  // An indexed setting as stored, before its default or replacements.
  virtual str raw_setting(aid::array_setting_name id, int index);
  // A negative index reads scalar `id` (0..548 by number, the store's
  // range for setting_bool), else indexed `id` (0..140) at `index`; an id
  // outside that gives the empty text, respectively false.
  virtual str setting_or_empty(int id, int index);
  virtual bool setting_bool(int id, int index = -1);
  // The element name of a setting, as the Edit state stores it (see
  // gui_settings::element_name).
  str element_name(int id, int index);
  // The identity index 0..11 outgoing calls use (outgoing_identity, else
  // active_line; 0 when neither names one).
  int current_identity();
  // The installed language's text of an id ("..." outside the table),
  // and of a key (its custom text first).
  virtual str text(int id);
  virtual str text_by_key(const str& key);
  // The same for the web pages' texts.
  virtual str web_text_by_key(const str& key);
  // A setting by name ("name", "name[i]", "namei"; an indexed one without
  // an index is the current identity's); a password setting reads as
  // empty without allow_passwords. False for an unknown name or without a
  // store.
  virtual bool setting_by_name(const str& name, str& value, bool allow_passwords);
  // A setting written by name, or a boolean one toggled, and the store
  // written to flash after a while; false for an unknown name.
  virtual bool set_setting_by_name(const str& name, const str& value);
  virtual void toggle_setting_by_name(const str& name);
  virtual bool has_store() { return store_ != nullptr; }
  // The store itself, for the components that write settings; null when
  // there is none.
  virtual settings* store() { return store_; }
  // A value written to the store (nothing without one), and the store
  // written to flash (`now`: at once, else after a while).
  virtual void store_value(sid::setting_name id, const str& value);
  virtual void store_array_value(aid::array_setting_name id, int index, const str& value);
  virtual void request_store_to_flash(bool now);

 private:
  settings* store_ = nullptr;
};

// What the GUI needs of the phone and of the layers above it (the web
// server, the TR-069 client). The phone implements it (phone/phone_gui_host.cpp);
// tests hand a quiet one.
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

struct gui_services {
  gui_settings_view settings;
  gui_host& host;
  lpcp_link& lpcp;
  // The GUI's named timers (their callbacks get this manager).
  TimerManager& timers;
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
  // The SIP stack's call events; the GUI's components subscribe to it.
  event_list<call_events>& sip_events;
  // Provisioning's state, for which the GUI is the host.
  provisioning_data& provisioning;
  // The XCAP server's copy of the phone book.
  XcapClient& xcap;
  // The web-service client of the server pool.
  Dispatcher& web_services;
  // The phone's HTTP client (null: none).
  webclient* web_client = nullptr;
  // The phone's TFTP client (null: none).
  tftpclient* tftp = nullptr;
  // What the components that fetch a URL fetch with.
  const url_fetcher& fetches;
};
