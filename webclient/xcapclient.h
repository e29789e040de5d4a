#pragma once
// XcapClient: keeps the local phone book of the active identity in step
// with the contact list an XCAP server (RFC 4825) holds for it, for
// identities of the server type "bria". It reads the identity's
// resource-lists document (RFC 4826) with GET, merges it with the local
// phone book through the phone book's exchanger, and writes the merged
// document back with a conditional PUT (If-Match, RFC 4825, 7.11) when the
// merge changed it; every PUT is followed by a fresh GET. A local change
// stays marked until the server has taken a document with it: a PUT
// refused because the document changed on the server (412) is followed at
// once by a fresh GET whose merge keeps the local changes.
//
// Document URI: scheme by xcap_via_tls, the identity's XUI ("sip:" user
// "@" host) and password as user information, xcap_server_name and
// xcap_server_port, then the AUID path, "users", the XUI and the document
// name. GETs that fail are retried after 1/6, 1/3 and 1/2 of the sync
// interval in turn; a refused PUT waits as long before the next GET.

#include <cstdint>
#include <memory>

#include "Common/eventloop/timer.h"
#include "core/alive_guard.h"
#include "core/list.h"
#include "core/str.h"
#include "core/uri.h"
#include "xml/xml_tree.h"

class settings;
class tbook_records;
class webclient;

// The exchanger's view of one server document: parsed from the text,
// merged with the local phone book, and given back as text when the merge
// changed it.
class xcap_phone_book {
 public:
  virtual ~xcap_phone_book() = default;
  virtual int CountEntries() = 0;
  virtual bool HasParseErrors() = 0;
  // Removes the locally deleted entries from the document and merges it
  // with the local phone book.
  virtual void DeleteLocallyDeleted(const list<str>& deleted_ids) = 0;
  // The document when the merge changed it; empty otherwise.
  virtual str GetXml() = 0;
};

// What the client needs of the phone; null members do nothing.
struct xcap_links {
  settings* store = nullptr;
  webclient* web = nullptr;
  // The exchanger for a server document; null uses the phone book's own.
  std::unique_ptr<xcap_phone_book> (*open_document)(const str& xml) = nullptr;
  // The local phone book the phone book's own exchanger merges with.
  tbook_records* records = nullptr;
  // Empties the in-memory phone book (and resets its current entry).
  void (*clear_phone_book)(bool reset_current) = nullptr;
  // Resets every entry's change mark.
  void (*clear_marks)() = nullptr;
  // The phone book changed: it saves itself.
  void (*phone_book_changed)() = nullptr;
  // The identity (0 to 11) is registered.
  bool (*identity_registered)(int identity) = nullptr;
  void (*watchdog_pause)(int seconds) = nullptr;
  uint64_t (*free_memory)() = nullptr;  // null: the kernel's figure
};

class XcapClient {
 public:
  static constexpr int kMaxEntries = 200;
  // A document larger than its kMaxEntries entries may be (over 2 KB each)
  // is too big without being parsed.
  static constexpr int kMaxDocumentBytes = 512 * 1024;
  static constexpr uint64_t kMinFreeMemory = 300 * 1024;

  XcapClient() = default;
  ~XcapClient();
  XcapClient(const XcapClient&) = delete;
  XcapClient& operator=(const XcapClient&) = delete;

  void set_links(const xcap_links& links) { links_ = links; }

  // The registration of identity (0 to 11) succeeded.
  void RegistrationConfirmed(int identity);
  // active_line was set; the new active identity (0 to 11).
  void ActiveIdentityChanged(int identity_index);
  // A NOTIFY of a "bria" identity's subscription carried this ETag.
  void OnNotify(const str& etag, int identity_index);
  // The local phone book changed, or lost an entry.
  void TbookChanged();
  void DeleteEntry(const str& entry_id);

  // The active identity is served (its server type is "bria").
  bool IsActive() const;
  // The last document held more than 200 entries.
  bool IsTooBig() const { return too_big; }

  // The web client's answers to the GET and the PUT.
  void TbookSyncOnReceiveDirectory(const WebUri& uri, const str& headers, int code, const str& body);
  void OnPutResponse(const WebUri& uri, const str& headers, int code, const str& body);

  // <tag name="..." value="..."/> with the values escaped.
  static xml_tree MakeNameValueElement(const str& tag, const str& name, const str& value);

  // The document URI of the current identity and server.
  WebUri DocumentUri() const;
  int Identity() const { return identity; }
  const str& Etag() const { return etag; }
  bool Syncing() const { return syncing; }
  // The delay the next GET waits for; -1 when none is due.
  int ResyncDelayMs() const { return resync_timer.armed() ? resync_timer.delay() : -1; }

 private:
  void UseIdentity(int identity);
  void Reset();
  void Sync();
  void OnGet(const WebUri& uri, const str& headers, int code, const str& body);
  void OnPut(const str& headers, int code, const str& body);
  void Merge(const str& body, int interval_s);
  void Backoff(int interval_s);
  void StartResync(int64_t ms);
  void TakeEtag(const str& headers);
  str Setting(int id) const;
  str IdentitySetting(int id, int identity) const;
  bool IsBria(int identity) const;
  uint64_t FreeMemory() const;
  static void on_resync(void* self, void*);
  static void on_identity_timer(void* self, void*);

  bool use_tls = true;
  str server;
  unsigned port = 0;
  str xui;
  str password;
  str auid;
  str document;
  str etag;
  bool changed_during_sync = false;
  bool syncing = false;
  bool too_big = false;
  bool applying = false;
  int identity = -1;
  list<str> deleted_ids;
  timeout resync_timer;
  timeout identity_timer;
  int pending_identity = -1;  // waiting for identity_timer
  int failures = 0;           // consecutive failed GETs and refused PUTs, 0 to 2
  bool conflict = false;      // the last PUT was refused as stale; the next one waits
  xcap_links links_;
  alive_guard<XcapClient> alive_{*this};
};
