// The script entry points: "command.htm" (remote commands and key
// sequences), "minibrowser.htm" (a document pushed to the minibrowser,
// with settings) and "system.htm" (reading and writing the phone's files,
// for the administrator only). Each answers with a short reply of its own.
// Also the player of key sequences, one timer step per key.

#include <climits>
#include <cstdlib>

#include "Common/dns/dns_resolver.h"
#include "core/files.h"
#include "core/uri.h"
#include "device/media_interface.h"
#include "platform/platform.h"
#include "settings/settings.h"
#include "webserver/web_forms.h"
#include "webserver/web_private.h"

namespace {

const char kCommandBody[] =
    "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0 Transitional//EN\">\r\n<html>\r\n</html>\r\n";
const char kTableStart[] =
    "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0 Transitional//EN\">\r\n<table><TR><td><pre>\r\n";
const char kTableEnd[] = "</pre></td></tr></table>\r\n";
const char kKeyTimer[] = "key_event_list";

using key_events = list<pair<str, str>>;

bool is_function_key(const str& key) {
  return key == "F1" || key == "F2" || key == "F3" || key == "F4" || key == "F5";
}

// One key event to the GUI as the keypad would send it for F1 to F5.
void key_event(web_screen& screen, const str& key, bool pressed) {
  if (!key.empty() && (pressed || !(key == "OFFHOOK" || key == "ONHOOK")))
    screen.on_key(key, pressed, is_function_key(key));
}

// Starts the next step of a sequence under a new name with the list; the
// step finds the server in the timer's first value.
void start_key_step(TimerManager& timers, int ms, const key_events& events, webserver& ws) {
  const str name = timers.Start(str(kKeyTimer), ms, webserver::play_key_events, 0, &ws, nullptr, true);
  var_set* data = timers.GetData(name);
  if (data == nullptr) return;
  data->lists[str("key_events")] = events;
}

bool secret_name(const str& name) {
  return settings::is_password_name(name) || settings::is_masked_name(name) || name == "hidden_tag";
}

// Lines of a decoded form for the log: secrets and the tag as "******".
str masked_form(const str& fields) {
  str out;
  const int lines = fields.empty() ? 0 : fields.count_char('\n') + 1;
  for (int i = 0; i < lines; ++i) {
    const str line = fields.line(i);
    const str name = line.field(0, ':').trim();
    out += secret_name(name) ? name + ":******" : line;
    out += '\n';
  }
  return out;
}

// --- command.htm -------------------------------------------------------------------

void queue_keys(webserver& ws, web_screen& screen, const str& value) {
  key_events events;
  events.push_back(pair<str, str>(str(), str()));
  for (const str& item : value.tokenize(str(";"), str(), true)) {
    if (screen.mb_shows_context()) screen.mb_release_key_busy();
    str name, rest, hold, pause;
    if (!item.split_at(str(","), name, rest)) name = item;
    if (!rest.split_at(str(","), hold, pause)) hold = rest;
    if (hold.empty()) hold = str("0");
    events.push_back(pair<str, str>(name, hold));
    if (!pause.empty()) events.push_back(pair<str, str>(str(), pause));
  }
  start_key_step(screen.timers(), 0, events, ws);
}

void simulate_dtmf(web_screen& screen, MediaInterface& media, const str& value) {
  WEB_LOG(LOG_INFO, "webserver::post_file: simulating DTMF keys %s\n", value.c_str());
  for (int i = 0;; ++i) {
    const str word = value.field(i, ' ');
    if (word.empty()) break;
    screen.on_key(word, true, false);
    screen.display_state();
    media.GenerateKeys(word);
  }
}

void command_page(form_call& f) {
  bool acted = false;
  web_calls& calls = f.ws.calls();
  if (f.set("HANGUP")) {
    calls.web_remote_command(str("HANGUP"), str(), str(), str());
    acted = true;
  }
  if (f.set("DIAL")) {
    calls.web_remote_command(str("DIAL"), f.field("DIAL"), str(), str());
    acted = true;
  }
  if (f.set("KEY")) {
    queue_keys(f.ws, f.ws.screen(), f.field("KEY"));
    acted = true;
  }
  if (f.set("KEY_DTMF")) {
    simulate_dtmf(f.ws.screen(), f.ws.links().media, f.field("KEY_DTMF"));
    acted = true;
  }
  if (f.set("DNS_CACHE_CLEAR")) {
    WEB_LOG(LOG_DEBUG2, "WEB: request dns cache clear\n");
    f.ws.links().dns.clear_cache();
    acted = true;
  }
  if (!str::header_line(f.fields, str("RELEASE_ALL_CALLS")).empty()) {
    WEB_LOG(LOG_DEBUG2, "WEB: request release all calls\n");
    calls.terminate_all_channels();
    f.ws.screen().goto_best_state(true);
    acted = true;
  }
  const str body(kCommandBody);
  f.raw_answer(str(acted ? "HTTP/1.1 200 Ok\r\n" : "HTTP/1.1 400 Bad Request\r\n") +
               "Server: qelt embedded\r\nCache-Control: no-cache\r\nContent-Type: text/html\r\n" +
               str::format("Content-Length: %d\r\n\r\n", body.length()) + body);
}

// --- minibrowser.htm ---------------------------------------------------------------

void store_minibrowser_settings(const webserver& ws, const str& fields) {
  settings& set = ws.store();
  const int lines = fields.empty() ? 0 : fields.count_char('\n') + 1;
  WEB_LOG(LOG_WARN, "Found %d parameters\n", lines);
  for (int i = 0; i < lines; ++i) {
    const str line = fields.line(i);
    str name = line.field(0, ':');
    const str value = line.field(1, ':');
    WEB_LOG(LOG_WARN, "Param :: %s\n", secret_name(name) ? (name + ":******").c_str() : line.c_str());
    if (line.empty() || name == "url" || name == "settings" || ws.refuse_setting(name)) continue;
    WEB_LOG(LOG_WARN, "minibrowser.htm settings save %s = %s\n", name.c_str(),
            secret_name(name) ? "******" : value.c_str());
    const int id = set.find_setting(name);
    if (id != sid::no_setting) {
      set.set_value(id, value);
      continue;
    }
    str base, index;
    split_indexed_name(name, base, index);
    const int array = set.find_array_setting(base);
    if (array != aid::no_array_setting && !index.empty()) set.set_array_value(array, index.to_int(0), value);
    else WEB_LOG(LOG_NOTICE, "Cannot store parameter with name %s\n", name.c_str());
  }
}

void minibrowser_page(form_call& f) {
  const WebUri uri(f.field("URL"), true, true);
  str status("HTTP/1.1 400 Bad Request\r\n");
  if (uri.IsSet()) {
    WEB_LOG(LOG_WARN, "Request : %s\n", masked_form(f.fields).c_str());
    if (f.set("settings")) store_minibrowser_settings(f.ws, f.fields);
    f.ws.screen().mb_fetch_document(uri);
    status = str("HTTP/1.1 200 Ok\r\n");
  }
  f.raw_answer(status);
}

// --- system.htm ----------------------------------------------------------------------

// The folders whose files the page may read and write.
const char* const kSystemFolders[] = {"/qeltconfig", "/tmp", "/mnt"};

str canonical(const str& path) {
  char resolved[PATH_MAX];
  if (realpath(path.c_str(), resolved) == nullptr) return str();
  return str(resolved);
}

// The path resolved with its links; true only inside one of the folders.
// A file that does not exist yet is judged by its folder.
bool system_path_allowed(const str& fs) {
  if (!fs.starts_with(str("/"), true) || fs.contains(str("/../"), true) || fs.ends_with(str("/.."), true))
    return false;
  const str real_path(platform_path(fs.view()));
  str resolved = canonical(real_path);
  if (resolved.empty()) {
    const int slash = real_path.rfind(str("/"));
    if (slash <= 0) return false;
    const str folder = canonical(real_path.substr(0, slash));
    if (folder.empty()) return false;
    resolved = folder + real_path.substr(slash);
  }
  for (const char* folder : kSystemFolders) {
    const str root = canonical(str(platform_path(folder)));
    if (!root.empty() && (resolved == root || resolved.starts_with(root + "/", true))) return true;
  }
  return false;
}

// The administrator, logged in as such, in administrator mode, with the
// administrator password given exactly; never with an empty password.
bool system_access(const form_call& f) {
  const str pwd = f.field("pwd");
  const str password = f.ws.setting(sid::admin_mode_password);
  return f.ws.admin_login != 0 && f.ws.setting_on(sid::admin_mode) && !pwd.empty() && !password.empty() &&
         web_secret_equal(pwd, password);
}

void system_page(form_call& f) {
  const str fs = f.field("fs");
  const str send = f.field("send");
  const bool xml = fs.length() >= 4 && fs.right(4).equals(".xml", 4, false);
  str body = xml ? str() : str(kTableStart);
  if (!fs.empty() && system_access(f)) {
    WEB_LOG(LOG_INFO, "webserver::post_file: fs >%s<\n", fs.c_str());
    if (!system_path_allowed(fs)) {
      WEB_LOG(LOG_NOTICE, "webserver::post_file: fs outside the allowed folders refused\n");
    } else {
      if (!send.empty()) write_file(fs, send);
      const str content = file_read(fs);
      body += xml ? content : html_escape(content, false);
    }
  }
  if (!xml) body += kTableEnd;
  f.raw_answer(str("HTTP/1.1 200 Ok\r\nServer: qelt embedded\r\nCache-Control: no-cache\r\n") +
               (xml ? "Content-Type: text/xml\r\nContent-Security-Policy: sandbox\r\n" : "Content-Type: text/html\r\n") +
               str::format("Content-Length: %d\r\n\r\n", body.length()) + body);
}

}  // namespace

bool remote_page_rows(form_call& f) {
  if (f.page.equals("minibrowser.htm", 15, false)) {
    minibrowser_page(f);
    return true;
  }
  if (f.page.equals("command.htm", 11, false)) {
    command_page(f);
    return true;
  }
  if (f.page.equals("system.htm", 10, false)) {
    system_page(f);
    return true;
  }
  return false;
}

void webserver::play_key_events(const str& name, TimerManager* manager) {
  if (manager == nullptr) return;
  TimerManager::ManagerTimer* timer = manager->Find(name);
  auto* ws = timer != nullptr ? static_cast<webserver*>(timer->data1) : nullptr;
  if (ws == nullptr) return;
  key_events events;
  if (timer->data != nullptr) {
    const key_events* found = timer->data->lists.find(str("key_events"));
    if (found != nullptr) events = *found;
  }
  // The expired step is done; its successor carries the rest.
  manager->Stop(name);
  if (events.empty()) return;
  web_screen& screen = ws->screen();
  key_event(screen, events.begin()->first, false);
  events.erase(events.begin());
  if (events.empty()) {
    screen.display_state();
    return;
  }
  const pair<str, str>& next = *events.begin();
  key_event(screen, next.first, true);
  start_key_step(*manager, static_cast<int>(next.second.to_unsigned()), events, *ws);
  screen.display_state();
}
