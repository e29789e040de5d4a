#pragma once
// What the settings store needs of the phone around it. The store sits
// below the other subsystems of phoneapp and never includes their headers:
// where its own rules reach further (a request to lid, a document whose
// records another subsystem keeps, a question about the phone's state) it
// asks the host that the phone installs with settings::set_host. A store
// without a host keeps its values and files alone: those steps are skipped,
// as they were before a phone existed.
//
// The side effects of changed values that belong wholly to another
// subsystem are not here: those register with settings::on_change.

#include "core/list.h"
#include "core/str.h"
#include "core/uri.h"
#include "settings/upload_type.h"

class settings;
class xml_tree;
struct dialplan_template;
struct presence_activity;
struct presence_role;
struct tbook_entry;

class settings_host {
 public:
  virtual ~settings_host() = default;

  // ---- lid and the boot loader ---------------------------------------------
  // "words LPCP/1.1" with a CSeq and, when the scalar setting's value is not
  // empty, a Value header. False when nothing was sent.
  virtual bool send_lid_request(const str& words, int setting_id) = 0;
  virtual bool set_uboot_env(const str& name, const str& value) = 0;
  virtual void reboot(int delay_ms) = 0;

  // ---- start-up ------------------------------------------------------------
  // Pushes the loaded configuration into the other subsystems, once.
  virtual void apply_initially(settings& set) = 0;

  // ---- the phone's state ---------------------------------------------------
  // Values read from a settings file take effect at once (TR-069 or a
  // settings NOTIFY is changing them).
  virtual bool file_values_apply_now() = 0;
  // The setup wizard runs: every change is stored at once.
  virtual bool wizard_running() = 0;
  // The identity the user works with (1 to 12).
  virtual int current_identity() = 0;
  // The outgoing identity went away: move to the next usable one.
  virtual void switch_identity(int direction) = 0;
  // The settings of an identity (1 to 12) changed.
  virtual void identity_settings_changed(int identity) = 0;
  // A function-key setting is about to take a new value (the old key's
  // subscription may have to end).
  virtual void key_setting_written(int id, int index, bool is_array, const str& value) = 0;
  // The clock was set.
  virtual void system_time_set() = 0;
  // The host part of a SIP address ("user@host:port", "sip:host", ...).
  virtual str sip_host_of(const str& address) = 0;
  // Fills the empty codec priority lists with the stack's default.
  virtual void reset_codec_priority_lists() = 0;
  virtual void reset_certificates() = 0;
  virtual void clear_call_lists() = 0;
  // The web server's HTML form of a text (encode_plus: "+" as "%2b").
  virtual str html_escape(const str& text, bool encode_plus) = 0;

  // ---- forwarding on the server ---------------------------------------------
  // The stack is taking the server's forwarding state over: not sent back.
  virtual bool taking_over_forwarding() = 0;
  virtual void set_forwarding(const str& type, const str& number, bool active, const str& time) = 0;
  virtual void send_action_url(const str& event) = 0;

  // ---- records of documents that other subsystems keep -----------------------
  // Null where the host keeps none.
  virtual list<tbook_entry>* phone_book() = 0;
  virtual void tbook_load() = 0;
  virtual void tbook_delete_all() = 0;
  virtual void tbook_straiten() = 0;
  virtual int tbook_free_id() = 0;
  virtual list<tbook_entry>::iterator tbook_find_by_id(int id) = 0;
  virtual void tbook_normalize_group(str& type, str& group) = 0;
  // The kDialplanTemplateSlots templates, or null.
  virtual dialplan_template* dialplan_slots() = 0;
  virtual void clear_dialplan() = 0;
  // The installed language names and their URLs (gui true: the display's,
  // else the web interface's), or null.
  virtual list<str>* language_names(bool gui) = 0;
  virtual list<str>* language_urls(bool gui) = 0;
  virtual void set_language_count(bool gui, int count) = 0;
  virtual void languages_added() = 0;
  virtual int gui_language_index() = 0;
  virtual list<presence_activity>* presence_activities() = 0;
  virtual list<presence_role>* presence_roles() = 0;
  // Takes a replacement-plan document; the plan as it is now kept, as XML.
  virtual str read_replacement_plan(xml_tree& root) = 0;
  virtual str replacement_plan_xml() = 0;

  // ---- provisioning --------------------------------------------------------
  virtual list<WebUri>* provisioning_fetch_list() = 0;
  virtual WebUri provisioning_fetch_end_marker() = 0;
  virtual bool provisioning_replacements(WebUri& url, int flag) = 0;
  virtual UploadType upload_type(const str& text) = 0;
  virtual void add_upload(const WebUri& url, UploadType type) = 0;
};

