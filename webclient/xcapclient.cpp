#include "webclient/xcapclient.h"

#include "contacts/bria_tbook_xchanger.h"
#include "core/files.h"
#include "core/log.h"
#include "settings/settings.h"
#include "webclient/webclient.h"


namespace {

constexpr int kIdentities = 12;
constexpr int kIdentityDelayMs = 1000;
constexpr int kLowMemoryRetryMs = 60000;
constexpr int kInvalidRetryMs = 1000;
constexpr int kDefaultIntervalS = 7200;
constexpr int kMaxDeletedIds = 200;

// The phone book's own exchanger behind the client's view of it.
class bria_document : public xcap_phone_book {
 public:
  bria_document(const str& xml, tbook_records* records) : exchanger_(xml, records) {}
  int CountEntries() override { return exchanger_.CountEntries(); }
  bool HasParseErrors() override { return exchanger_.HasParseErrors(); }
  void DeleteLocallyDeleted(const list<str>& ids) override { exchanger_.DeleteLocallyDeleted(ids); }
  str GetXml() override { return exchanger_.GetXml(); }

 private:
  BriaTbookXchanger exchanger_;
};

std::unique_ptr<xcap_phone_book> open_bria_document(const str& xml, tbook_records* records) {
  return std::make_unique<bria_document>(xml, records);
}

}  // namespace

XcapClient::~XcapClient() {
  resync_timer.stop();
  identity_timer.stop();
}

str XcapClient::Setting(int id) const { return links_.store != nullptr ? links_.store->get_value(id) : str(); }

str XcapClient::IdentitySetting(int id, int identity_index) const {
  return links_.store != nullptr ? links_.store->get_array_value(id, identity_index + 1) : str();
}

bool XcapClient::IsBria(int identity_index) const {
  return identity_index >= 0 && identity_index < kIdentities &&
         IdentitySetting(aid::user_server_type, identity_index) == "bria";
}

bool XcapClient::IsActive() const { return identity != -1 && IsBria(identity); }

uint64_t XcapClient::FreeMemory() const {
  return links_.free_memory != nullptr ? links_.free_memory() : free_memory_bytes();
}

WebUri XcapClient::DocumentUri() const {
  WebUri uri;
  uri.SetScheme(use_tls ? "https" : "http");
  uri.SetUser(xui);
  uri.SetPassword(password);
  uri.SetHost(server);
  uri.SetPort(static_cast<int>(port));
  uri.SetPath(auid);
  uri.AppendPath("users");
  uri.AppendPath(xui);
  uri.SetFileName(document);
  return uri;
}

void XcapClient::Reset() {
  use_tls = false;
  server = xui = password = auid = document = etag = str();
  port = 0;
  resync_timer.stop();
  changed_during_sync = syncing = too_big = applying = conflict = false;
  identity = -1;
  deleted_ids.clear();
}

void XcapClient::UseIdentity(int identity_index) {
  log_printf(LOG_DEBUG2, LOG_MOD_PHN, "XCAPclient: Assuming identity %d for xcap syncs\n", identity_index);
  identity_timer.stop();
  Reset();
  if (links_.clear_phone_book != nullptr) links_.clear_phone_book(false);
  identity = identity_index;
  xui = "sip:" + IdentitySetting(aid::user_name, identity_index) + "@" + IdentitySetting(aid::user_host, identity_index);
  password = IdentitySetting(aid::user_pass, identity_index);
  use_tls = parse_bool(Setting(sid::xcap_via_tls), false);
  server = Setting(sid::xcap_server_name).trim();
  port = static_cast<unsigned>(Setting(sid::xcap_server_port).to_int(8080)) & 0xffff;
  auid = Setting(sid::xcap_directory_auid);
  document = Setting(sid::xcap_dir_doc_name);
  Sync();
}

void XcapClient::Sync() {
  if (server.empty()) return;
  syncing = true;
  if (links_.web != nullptr)
    links_.web->request(DocumentUri(), "GET", str(), str(), alive_.wrap([](XcapClient& c, const WebUri& u, const str& h, int code, const str& b) {
                          c.TbookSyncOnReceiveDirectory(u, h, code, b);
                        }), str(), 30000,
                        true);
}

void XcapClient::RegistrationConfirmed(int identity_index) {
  if (identity_index < 0 || identity_index >= kIdentities || identity_index == identity) return;
  if (identity_index + 1 != Setting(sid::active_line).to_int(1) || !IsBria(identity_index)) return;
  log_printf(LOG_DEBUG2, LOG_MOD_PHN, "XCAPclient: Registration confirmed for identity %d\n", identity_index);
  UseIdentity(identity_index);
}

void XcapClient::ActiveIdentityChanged(int identity_index) {
  if (identity_index < 0 || identity_index >= kIdentities || identity_index == identity) return;
  if (!(identity != -1 && IsBria(identity)) && !IsBria(identity_index)) {
    identity = identity_index;
    return;
  }
  log_printf(LOG_DEBUG2, LOG_MOD_PHN, "XCAPclient: Active identity changed to %d\n", identity_index);
  pending_identity = identity_index;
  TIMEOUT_START(identity_timer, kIdentityDelayMs, &XcapClient::on_identity_timer, 0, this, nullptr);
}

void XcapClient::on_identity_timer(void* self_ptr, void*) {
  XcapClient* self = static_cast<XcapClient*>(self_ptr);
  int i = self->pending_identity;
  if (!self->IsBria(i)) {
    self->Reset();
    if (self->links_.clear_phone_book != nullptr) self->links_.clear_phone_book(true);
    log_printf(LOG_DEBUG2, LOG_MOD_PHN, "XCAPclient: New identity %d isn't bria\n", i);
    return;
  }
  if (self->links_.identity_registered != nullptr && self->links_.identity_registered(i)) {
    log_printf(LOG_DEBUG2, LOG_MOD_PHN, "XCAPclient: Identity changed to %d\n", i);
    self->UseIdentity(i);
    return;
  }
  log_printf(LOG_DEBUG2, LOG_MOD_PHN, "XCAPclient: New identity %d is not registered\n", i);
}

void XcapClient::TbookChanged() {
  if (applying) return;
  if (syncing) changed_during_sync = true;
  else Sync();
}

void XcapClient::DeleteEntry(const str& entry_id) {
  log_printf(LOG_DEBUG2, LOG_MOD_PHN, "XCAPclient: Deleting entry %s\n", entry_id.c_str());
  if (applying) return;
  if (!entry_id.empty()) {
    deleted_ids.push_back(entry_id);
    // While no server takes them, the oldest ids go.
    while (deleted_ids.count() > kMaxDeletedIds) deleted_ids.pop_front();
  }
  TbookChanged();
}

void XcapClient::OnNotify(const str& new_etag, int identity_index) {
  if (syncing || identity_index != identity || new_etag == etag) return;
  log_printf(LOG_NOTICE, LOG_MOD_PHN,
             "XCAPclient: inquiring xcap directory, cause sip notify informed us our etag(%s) doesn't match the "
             "one on the server(%s)\n",
             etag.c_str(), new_etag.c_str());
  Sync();
}

void XcapClient::TakeEtag(const str& headers) {
  str value = str::header_value(headers, "ETag");
  if (value.empty()) {
    log_printf(LOG_NOTICE, LOG_MOD_PHN, "XCAPclient: server did not provide an etag\n");
    return;
  }
  etag = value;
  log_printf(LOG_NOTICE, LOG_MOD_PHN, "XCAPclient: new etag from server: %s\n", etag.c_str());
}

void XcapClient::StartResync(int64_t ms) {
  if (ms < 0) ms = 0;
  int64_t limit = static_cast<int64_t>(kMaxTimerSecs) * 1000;
  TIMEOUT_START(resync_timer, static_cast<int>(ms > limit ? limit : ms), &XcapClient::on_resync, 0, this, nullptr);
}

void XcapClient::on_resync(void* self_ptr, void*) { static_cast<XcapClient*>(self_ptr)->Sync(); }

void XcapClient::TbookSyncOnReceiveDirectory(const WebUri& uri, const str& headers, int code, const str& body) {
  OnGet(uri, headers, code, body);
}

void XcapClient::OnPutResponse(const WebUri&, const str& headers, int code, const str& body) {
  OnPut(headers, code, body);
}

void XcapClient::Backoff(int interval_s) {
  static const int kDivisors[] = {6, 3, 2};
  int delay_s = interval_s / kDivisors[failures];
  failures = (failures + 1) % 3;
  if (delay_s < 1) delay_s = kDefaultIntervalS;
  StartResync(static_cast<int64_t>(delay_s) * 1000);
}

void XcapClient::OnGet(const WebUri& uri, const str& headers, int code, const str& body) {
  if (uri.GetFullPath() != DocumentUri().GetFullPath()) return;  // an earlier identity's or server's
  const int interval_s = Setting(sid::xcap_tbook_sync_interval).to_int(kDefaultIntervalS);
  TakeEtag(headers);
  if (code < 200 || code > 299) {
    log_printf(LOG_NOTICE, LOG_MOD_PHN, "XCAPclient: Retrieving directory failed with error-code %d and message:\n%s\n",
               code, body.c_str());
    Backoff(interval_s);
    return;
  }
  failures = 0;
  StartResync(static_cast<int64_t>(interval_s) * 1000);
  log_printf(LOG_DEBUG2, LOG_MOD_PHN, "XCAPclient: received xml from server\n");
  Merge(body, interval_s);
}

void XcapClient::Merge(const str& body, int interval_s) {
  (void)interval_s;
  if (FreeMemory() < kMinFreeMemory) {
    log_printf(LOG_ALERT, LOG_MOD_PHN, "XCAPclient: aborting synchronzation bacause of low memory.\n");
    StartResync(kLowMemoryRetryMs);
    return;
  }
  if (body.length() > kMaxDocumentBytes) {
    too_big = true;
    log_printf(LOG_ALERT, LOG_MOD_PHN, "XCAPclient: received document is too big to sync it.\n");
    return;
  }
  std::unique_ptr<xcap_phone_book> book =
      links_.open_document != nullptr ? links_.open_document(body) : open_bria_document(body, links_.records);
  const int entries = book->CountEntries();
  if (entries > kMaxEntries) {
    too_big = true;
    log_printf(LOG_ALERT, LOG_MOD_PHN, "XCAPclient: received document is too big to sync it.\n");
    return;
  }
  if (FreeMemory() < kMinFreeMemory) {
    log_printf(LOG_ALERT, LOG_MOD_PHN, "XCAPclient: aborting synchronzation bacause of low memory.\n");
    StartResync(kLowMemoryRetryMs);
    return;
  }
  too_big = false;
  if (book->HasParseErrors()) {
    log_printf(LOG_ALERT, LOG_MOD_PHN,
               "XCAPclient: received invalid document from server - retrying to get new one in one second.\n");
    StartResync(kInvalidRetryMs);
    return;
  }
  if (links_.watchdog_pause != nullptr) links_.watchdog_pause(entries / 20);
  // The merge changes the local phone book; its change reports are ours.
  applying = true;
  book->DeleteLocallyDeleted(deleted_ids);
  str xml = book->GetXml();
  if (xml.empty()) {
    deleted_ids.clear();
    changed_during_sync = false;
    syncing = false;
    conflict = false;
    // The merge's own change: stored, not synchronised again.
    if (links_.phone_book_changed != nullptr) links_.phone_book_changed();
    applying = false;
    return;
  }
  // Changes from now on are the user's: they count while the PUT is out.
  applying = false;
  log_printf(LOG_DEBUG2, LOG_MOD_PHN, "XCAPclient: will return answer-xml to server\n");
  changed_during_sync = false;
  str condition = etag.empty() ? str() : "If-Match: " + etag + "\r\n";
  if (links_.web != nullptr)
    links_.web->request(DocumentUri(), "PUT", xml, "Content-Type: application/resource-lists+xml\r\n" + condition,
                        alive_.wrap([](XcapClient& c, const WebUri& u, const str& h, int code, const str& b) {
                          c.OnPutResponse(u, h, code, b);
                        }), str(), 30000, true);
}

void XcapClient::OnPut(const str& headers, int code, const str& body) {
  if (code >= 200 && code <= 299) {
    TakeEtag(headers);
    // The server has the local changes; one made while the PUT was on its
    // way stays marked for the next merge.
    if (!changed_during_sync && links_.clear_marks != nullptr) links_.clear_marks();
    failures = 0;
    conflict = false;
    Sync();
    return;
  }
  log_printf(LOG_NOTICE, LOG_MOD_PHN,
             "XCAPclient: xcap server refused modifictions to the contact list with error code: %d and "
             "message:\n%s\n",
             code, body.c_str());
  // The marks stay: the changes did not reach the server. A document that
  // changed there since the GET is fetched and merged again at once, once;
  // any other refusal, or a second one in a row, waits.
  if (code == 412 && !conflict) {
    conflict = true;
    Sync();
    return;
  }
  conflict = false;
  Backoff(Setting(sid::xcap_tbook_sync_interval).to_int(kDefaultIntervalS));
}

xml_tree XcapClient::MakeNameValueElement(const str& tag, const str& name, const str& value) {
  xml_tree element(tag, str());
  element.SetAttribute("name", name);
  element.SetAttribute("value", value);
  return element;
}
