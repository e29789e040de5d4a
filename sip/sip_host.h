#pragma once
// What the SIP stack needs of the program around it: the LPCP side of the
// transport, the media TOS and CSeqs, the services of higher subsystems
// that a SIP message can start (the firmware check after the first
// registration, a TR-069 connection request, a reboot, the MAC-table
// reset) and the few calls into the phone's own objects (the emergency
// location, the XCAP client, the network time, the agent state, the CSTA
// server and the call-event monitor).
//
// The phone implements it (phone/phone_sip_host.cpp) and hands it to its stack
// at construction. A stack made on its own (tests) gets the quiet
// stand-in: nothing is sent, nothing is known, nothing reboots, and a
// uaCSTA request gets an empty answer.

#include <memory>

#include "core/str.h"
#include "sip/ice/media_port_host.h"
#include "sip/sip_interface.h"

class MediaInterface;
class route_watch;
class settings;
class webclient;

// The media TOS and CSeqs are what its ports ask (media_port_host).
class sip_host : public sip_lpcp_port, public media_port_host {
 public:
  // The first answer of identity 1's registrar: its User-Agent and Server
  // headers decide whether a firmware update is looked for.
  virtual void check_firmware_update(const str& user_agent, const str& server) = 0;
  // A check-sync NOTIFY while TR-069 is in use: the ACS is asked to connect.
  virtual void send_tr69_connection_request() = 0;
  // Reboots after delay_ms (when the phone is ready for it); with reset
  // the settings go back to the factory's first.
  virtual void reboot(int delay_ms, bool reset) = 0;
  // The switch's MAC table is rebuilt (a multicast port was opened).
  virtual void reset_mac_table() = 0;

  // ---- the phone's own objects ---------------------------------------------
  virtual bool has_emergency_location() = 0;
  // The location document (PIDF-LO) of the entity; empty when none.
  virtual str emergency_location(const str& entity) = 0;
  // A contact-list NOTIFY's external body for the XCAP client.
  virtual void xcap_notify(const str& content_id, int identity) = 0;
  // The identity registered: the XCAP phone book may follow it.
  virtual void xcap_registration_confirmed(int identity) = 0;
  // True once the clock was set from a time server.
  virtual bool network_time_known() = 0;
  // Calls `callback` (the object, value 0, an empty argument and `key`)
  // each time the clock is set from a time server; one entry per callback,
  // object and key.
  using time_callback = void (*)(void* object, int value, const str& argument, const str& key);
  virtual void call_on_network_time(time_callback callback, void* object, const str& key) = 0;
  // An agent state (call-centre feature event) for the presence model.
  virtual void set_agent_state(int state) = 0;
  // The HTTP client the presence of a hosted PBX is posted through; null:
  // none (nothing is posted).
  virtual webclient* web_client() { return nullptr; }
  // The watch of the routes, until whose next change a source address
  // worked out from them holds; null: none (it holds for a second).
  virtual const route_watch* routes() const { return nullptr; }

  // ---- uaCSTA ------------------------------------------------------------------
  // The answer document of a CSTA request on the leg with that number;
  // trusted when it came from the identity's servers or passed a Digest
  // challenge. Events go later through SendCstaSipInfo on that leg.
  virtual str csta_request(const str& body, int leg_id, bool trusted) = 0;
  // A dialog of the leg with that number changed to the state (the
  // dialog_phase number, 5 terminated).
  virtual void dialog_state_changed(int leg_id, int state) = 0;
  // A call action for the phone's event monitor: an attended transfer is
  // started ("target-call-id call-id"), a DTMF digit is sent ("call-id
  // digit").
  enum class call_action { transfer_started, digit_sent };
  virtual void call_action_taken(call_action action, const str& argument) = 0;
};

// The stand-in of a stack on its own: sends nothing, answers CSeq "1" for
// the transport and 0 for media, the store's signalling TOS (none without
// a store) and no media TOS, and no location or time.
std::shared_ptr<sip_host> make_quiet_sip_host(settings* store);
