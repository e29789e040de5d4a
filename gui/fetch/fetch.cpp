// Fetching a URL for the GUI's callers, the one provisioning pop-up and
// the software update of the pending firmware address.

#include "gui/fetch/fetch.h"

#include "core/files.h"
#include "core/log.h"
#include "webclient/tftpclient.h"
#include "webclient/webclient.h"

namespace {

constexpr int kHttpTimeoutMs = 30000;
constexpr unsigned kMemoryMargin = 100;
constexpr int kNoClient = 503;

void fetch_http(webclient* client, const WebUri& uri, fetch_callback callback, const str& context, int option) {
  if (client == nullptr) {
    if (callback != nullptr) callback(uri, context, kNoClient, str());
    return;
  }
  client->request(uri, "GET", str(), "Accept: */*\r\n", callback, context, kHttpTimeoutMs, false, false, false,
                  option, kMemoryMargin, str(), gui_fetch::kMaxBodyBytes);
}

void fetch_file(const WebUri& uri, fetch_callback callback, const str& context) {
  // Only a file that, links resolved, lies inside the page folder.
  str path = local_file_of_uri(uri);
  str content = path.empty() ? str() : file_read(path);
  if (content.empty()) {
    str shown = path.empty() ? local_path_of_uri(uri) : path;
    log_printf(LOG_NOTICE, LOG_MOD_GUI, "File >%s< is empty or file doesn't exist!\n", shown.c_str());
  }
  if (callback != nullptr) callback(uri, context, 200, content);
}

}  // namespace

void gui_fetch::fetch_url(const WebUri& uri, fetch_callback callback, const str& context, int option) {
  str proxy = settings_.setting(sid::http_proxy);
  str shown = webclient::uri_for_log(uri);
  if (uri.IsLocal() || proxy.empty())
    log_printf(LOG_NOTICE, LOG_MOD_GUI, "Fetching URL: %s\n", shown.c_str());
  else
    log_printf(LOG_NOTICE, LOG_MOD_GUI, "Fetching URL: %s using proxy %s\n", shown.c_str(), proxy.c_str());
  str scheme = uri.GetScheme().to_lower();
  if (scheme == "http" || scheme == "https") {
    fetch_http(web_, uri, callback, context, option);
  } else if (scheme == "file") {
    fetch_file(uri, callback, context);
  } else if (scheme == "tftp") {
    events.raise(&fetch_events::tftp_fetch_made);
    if (tftp_ != nullptr) tftp_->fetch(uri, callback, context);
    else if (callback != nullptr) callback(uri, context, kNoClient, str());
  } else if (scheme == "qelt") {
    if (uri.GetHost().starts_with(str("mb_exit"), true)) events.raise(&fetch_events::minibrowser_exit);
  } else {
    log_printf(LOG_ERROR, LOG_MOD_GUI, "unsupported scheme in URL: %s\n", shown.c_str());
  }
}

void gui_fetch::show_provisioning_message(const str& title_key, const str& text_key, int ms, int id) {
  events.raise(&fetch_events::close_message, provisioning_message_id);
  events.raise(&fetch_events::show_message, settings_.text_by_key(title_key), settings_.text_by_key(text_key), ms,
               id);
  // The next one replaces this pop-up, and close_provisioning_message
  // closes it.
  provisioning_message_id = message_id;
}
