#pragma once
// The TR-069 parameter map: one text of lines "type:path<modifier>value",
// held in memory after the first read and written back to
// /qeltconfig/param_map.xml. Values are literals or references in braces
// to settings and to live state of the phone.

#include <set>

#include "Common/eventloop/timer.h"
#include "core/list.h"
#include "core/str.h"
#include "core/uri.h"
#include "settings/setting_ids.h"

class settings;

// Modifier codes of a map line.
enum param_modifier : int {
  kParamReadOnly = 1,       // "!="
  kParamPassive = 2,        // "="
  kParamUnsupported = 3,    // "&="
  kParamActive = 4,         // "*="
  kParamSilent = 6,         // "$="
  kParamNoLine = 7,
};

// Fault codes of the parameter operations.
enum param_fault : int {
  kParamOk = 0,
  kFaultInvalidName = 9005,
  kFaultInvalidValue = 9007,
  kFaultNotWritable = 9008,
};

// What the map needs of the rest of the phone.
class param_host {
 public:
  virtual ~param_host() = default;
  virtual settings* store() = 0;
  // "Up", "Disabled" or "Error" for identity index 0 to 11.
  virtual str line_status(int index) = 0;
  // The n-th (from 1) call channel of the identity (from 1): "InCall",
  // "Hold", "Ringing", "Calling" or "Idle".
  virtual str line_call_state(int identity, int n) = 0;
  virtual void start_software_update(const str& url) = 0;
  virtual void fetch_settings(const WebUri& url) = 0;
  virtual void fetch_param_map(const WebUri& url) = 0;
  virtual void reregister_line(int index) = 0;
  // A value behind a notified line changed on the phone.
  virtual void value_changed(const str& path, bool active) = 0;
  virtual void schedule_periodic_inform(int seconds) = 0;
  // The date and time text the client sends ("2026-01-02T03:04:05").
  virtual str current_datetime() = 0;
};

// One parsed parameter line.
struct param_line {
  str type;
  str path;
  int modifier = kParamNoLine;
  str head;   // the text before the modifier's "="
  str value;  // trimmed
};

// The parts of a parameter line; false for comments, short lines and
// lines without ":" or "=".
bool parse_param_line(const str& line, param_line& out);
bool is_param_comment(const str& line);

// A walk through the map text; its strings share the text's buffer.
struct param_map_cursor {
  explicit param_map_cursor(const str& text);
  // The next line of the text, header included; a last line without LF is
  // not returned.
  bool next_line();
  // The next parameter line after the header whose path is the given path
  // (a path ending in "." matches every path below it).
  bool find_line(const str& path);

  int line = 0;
  str before;
  str current;
  str rest;

 private:
  str text_;
};

class param_parser {
 public:
  explicit param_parser(param_host& host);
  ~param_parser();
  param_parser(const param_parser&) = delete;
  param_parser& operator=(const param_parser&) = delete;

  param_host& host() const { return host_; }

  // --- the map text ----------------------------------------------------------
  const str& map();
  void set_map(const str& text, const str& log_text, bool write);
  // While a batch is open the map file is not written; the end of the
  // last open batch writes it once when a change asked for it (one write
  // for a request that changes many lines).
  void begin_write_batch() { ++batch_depth_; }
  void end_write_batch();

  // --- lookups ---------------------------------------------------------------
  static str extract_param_name(const str& line);
  str get_parameter_type(const str& path);
  int get_parameter_modifier(const str& path);
  bool is_dynamic(const str& path);
  bool update_value(const str& path, const str& value, bool to_file, bool apply);

  // --- reading ---------------------------------------------------------------
  str get_parameter_value(const str& path, bool replace);
  str replace_param(const str& line_head, const str& value);
  static int voice_profile_number(const str& line_head);

  // --- writing ---------------------------------------------------------------
  // kParamOk or a fault code; with apply false nothing is changed.
  int set_parameter_value(const str& path, const str& value, const str& parameter_key, bool apply);
  bool set_parameter_key(const str& key);
  void check_reregister(int array, int index);
  bool is_masked_path(const str& path);
  // A fetched map replaces the running one when it is good.
  void param_map_downloaded(const WebUri& uri, int code, const str& body);

  // --- names, attributes, notification --------------------------------------
  str GetParameterNames(const str& path, bool next_level);
  list<str> get_names_for_partial_path(const str& path);
  str get_parameter_attribute_struct(const str& path);
  str get_parameter_attributes(const list<str>& paths);
  bool set_parameter_attribute(const str& path, int code);
  str find_path_for_stk(int setting);
  void init_first_use_date();
  bool set_periodic_inform_time();
  // A scalar setting changed on the device (changes of indexed settings
  // are not notified).
  void parameter_changed(int id);

  // --- object instances -----------------------------------------------------
  int AddObject(const str& object_path);
  // kParamOk, or kFaultInvalidName for a path that is no "<object>.<n>."
  // with n >= 1 or that matches no line.
  int DeleteObject(const str& instance_path);

  int suppress_notify = 0;
  // Identity lines waiting to be registered again.
  std::set<int> reregister_lines;
  timeout reregister_timer;

 private:
  // One reference resolved; whole is set when its result stands for the
  // whole value (special names and keys).
  str resolve_one(const str& line_head, const str& value, bool& whole);
  str special_value(const str& name, bool& found);
  str special_key_value(const str& key, int index, const str& line_head, bool& found);
  str setting_text(int id, int index);
  int set_generic(const str& path, const str& value, bool apply);
  int set_outbound_proxy_port(const param_line& line, const str& value, bool apply);
  int set_mapped(const str& path, const str& value, const str& parameter_key, int modifier,
                 bool apply);
  bool generic_enabled();
  bool reregister_enabled();
  static void on_reregister_timer(void* self, void* unused);

  str map_text_;
  int batch_depth_ = 0;
  bool write_due_ = false;
  param_host& host_;
};
