#pragma once
// The phone's own web server: the HTTP, HTTPS and push listeners, login
// (Basic and Digest, the web user and the administrator), the page
// templates with their commands and the GET answers and downloads.
//
// Lifetime: a member of `phone`, handed the objects it works with at
// construction (web_host.h). The listeners are members. Accepted
// connections belong to the event loop and are deleted with deleteLater;
// the connection lists and the flash downloads hold plain pointers, and the
// disconnect event of a connection takes it out of both before it goes, so
// no pointer outlives its socket.

#include <cstdint>

#include "Common/eventloop/timer.h"
#include "Common/eventloop/tplsocket.h"
#include "core/encode.h"
#include "core/list.h"
#include "core/str.h"
#include "webserver/web_host.h"

namespace web_files {
struct served_file;
}

struct tbook_entry;
class call_list_entry;

class webserver {
 public:
  explicit webserver(const webserver_links& links);
  ~webserver();
  webserver(const webserver&) = delete;
  webserver& operator=(const webserver&) = delete;

  // --- the phone around it ----------------------------------------------------
  const webserver_links& links() const { return links_; }
  settings& store() const { return links_.store; }
  web_calls& calls() const { return links_.gui.calls; }
  web_identities& identities() const { return links_.gui.identities; }
  web_phonebook& phonebook() const { return links_.gui.phonebook; }
  web_screen& screen() const { return links_.gui.screen; }
  web_device& device() const { return links_.gui.device; }
  str setting(int id) const;
  str array_setting(int id, int index) const;
  // The setting read as on/off (parse_bool with the language words, on
  // when unset).
  bool setting_on(int id) const;
  // The page directory (--html-dir, ending in "/").
  const str& html_dir() const { return links_.html_dir; }
  // Forms must carry the hidden tag (use_hidden_tags, on by default).
  bool token_required() const;
  // use_hidden_tags on and both passwords set: the pages are protected.
  bool protected_condition() const;

  // --- listeners and connections --------------------------------------------
  // Opens the listeners the settings ask for; called whenever the whole
  // settings set is applied. Never closes a listener for webserver_type.
  void init();
  // (Re)opens a listener on the port text; a text that is no number changes
  // nothing, port 0 or 65535 closes it. Failures are logged.
  void listen_http(const str& port);
  void listen_https(const str& port);
  // Opens or closes the push listener (port 1800) from with_flash.
  void listen_push();
  // After every complete response: keep-alive connections get their idle
  // time, the others are closed once their data is sent.
  void finish_response(TplSocket& connection);
  // The HTML fragment to every push connection, wrapped in a document and
  // ended by a NUL byte and CR LF.
  void push(const str& fragment);
  static int http_connection_count();
  static int https_connection_count();
  static int xml_connection_count();
  // Counts for the memory statistics page, CR LF after each line.
  str statistics() const;

  // --- requests ---------------------------------------------------------------
  // Takes one complete request off the receive buffer and answers it;
  // leaves an incomplete one there.
  void onRequest(TplSocket& connection, str& buffer);
  // Clears what the request before left of logins, lines and queries.
  void begin_request(TplSocket& connection);
  // Answers a GET, or shows the page that follows a form (as a redirect
  // when asked). `if_modified_since` is the header's value, empty when
  // absent.
  void handle_get(TplSocket& connection, const str& request, const str& target,
                  const str& if_modified_since, bool redirect, const str& host);
  // The whole response for an error: the status line (ending in CR LF) and
  // an HTML body stating the message, which is placed as given.
  static str error_page(const str& status_line, const str& message);
  // Sends a whole response with a Connection header after its status line:
  // "Keep-Alive" when the connection stays open for the next request,
  // "close" when it is closed after this one (or when `closing`).
  static void send_response(TplSocket& connection, const str& response, bool closing = false);
  // That Connection header line, ending in CR LF.
  static const char* connection_line(const TplSocket& connection, bool closing = false);
  // 403 asking for administrator mode, then finish_response.
  void send_admin_required(TplSocket& connection);
  // The phone book as CSV (RFC 4180), one CR LF ended line per entry.
  str tbook_csv();

  // --- templates ----------------------------------------------------------------
  // Copies the text with every "ssi" tag evaluated and every "lng" tag
  // replaced by its web text; `skip` is the skip marker of this expansion.
  str expand_template(const str& text, str& skip);
  // The HTML of one "ssi" command (the text after the word "ssi").
  str EvalTemplateCommand(const str& command, str& skip);
  // A page condition tag holds (names compared without case).
  bool page_condition(const str& tag);

  // --- the form side ---------------------------------------------------------
  // A posted form or a GET query handled as a form (the form text is not
  // URL-decoded yet); writes exactly one answer to the connection.
  void post_file(TplSocket& connection, const str& request, const str& page, const str& form,
                 const str& host);
  // The fields of a multipart form as "name: value" lines; uploaded files
  // act as they arrive. A "redirect_page" field replaces the page.
  str parse_multipart_upload(str& page, const str& body, const str& boundary);
  // May the web interface dial: dial_from_wui on, or "admin_only" in
  // administrator mode.
  bool dialing_allowed();
  // Writes the settings of a decoded form (one "name:value" line a field).
  void apply_settings_form(const str& form);
  // The value a form field of a settings page shows.
  str form_field_value(const str& name);
  // One row of the phone-book table; `row` alternates the row colour.
  str address_book_row(int& row, const str& display, const str& number, const str& type,
                       const str& identity, const str& index);
  // Appends one call-list row to call_list_html.
  void call_list_row(const call_list_entry& entry, int list_type, const str& context);
  // The preview table of an uploaded phone-book file.
  str tbook_import_table(const list<list<str>>& rows);
  // "&hidden_tag=" and the tag while forms must carry it, else empty.
  str hidden_tag_suffix() const;
  // Timer callback of a key sequence from the web page.
  static void play_key_events(const str& name, TimerManager* manager);
  // The capture socket's callbacks.
  static void on_pcap_data(TplSocket* socket, str* received);
  static int on_pcap_event(TplSocket* socket, const TplAddress* peer);

  // --- state --------------------------------------------------------------------
  // The page of the request being handled (target without "/" and query).
  str page;
  // The phone-book entry edited on the pages: name, number, search text,
  // number type, contact type, outgoing identity, the id of the entry
  // edited, first name, last name, title, organization, email, note,
  // group, birthday, photo file name, action URL and an uploaded photo.
  enum tbook_field {
    kTbName, kTbNumber, kTbSearch, kTbNumberType, kTbContactType, kTbOutgoing, kTbIndex,
    kTbFirstName, kTbLastName, kTbTitle, kTbOrganization, kTbEmail, kTbNote, kTbGroup,
    kTbBirthday, kTbPhoto, kTbActionUrl, kTbUploadedPhoto, kTbFieldCount
  };
  str tbook_edit[kTbFieldCount];
  // The identity (line, 1 to 12) whose settings a page shows; 0 at the
  // start of every request.
  int line_index = 0;
  // 0 plain HTTP only, 1 HTTPS only, 2 both, 3 none (from webserver_type).
  int access_mode = 2;
  // Set by the web logout timer, a refused form, logout and login: the
  // next request is challenged again.
  int reauth_required = 0;
  uint16_t http_listen_port = 0;
  uint16_t https_listen_port = 0;
  int tbook_favorite = 0;
  str confirm_question;
  str confirm_no_label;
  str confirm_yes_label;
  str confirm_no_name;
  str confirm_yes_name;
  str call_list_html;
  // The request authenticated as the administrator user.
  int admin_login = 0;
  // The request carried credentials that were checked and held.
  int authenticated = 0;
  // The request authenticated as the web user (http_user), not as the
  // administrator.
  bool user_login() const { return authenticated != 0 && admin_login == 0; }
  // Administrator rights for the request (the downloads that need them):
  // the administrator's login, or administrator mode.
  bool admin_rights() const;
  // The request may open the administrator's pages and send his uploads:
  // his login, or administrator mode for a request that is not the web
  // user's (who never does).
  bool admin_request() const;
  // The setting (a name as a form field gives it, indexed or not) is the
  // administrator's: his login, password and mode, and the settings of
  // his pages (the identities' settings, the action URLs).
  static bool admin_setting(settings& set, const str& name);
  // The request is the web user's and the setting the administrator's.
  bool setting_reserved(const str& name) const;
  // The same, logged: a writer of the web user's form skips the field.
  bool refuse_setting(const str& name) const;
  // Length of a login block in seconds.
  int block_seconds = 60;
  // The seconds the phone-wide login block lasts now (block_seconds while
  // none does).
  int current_block_seconds();
  // The address shown by the login-failed page.
  str blocked_address;
  // The form-protection token of the request being handled: the tag of its
  // authenticated user (form_tag).
  str hidden_tag;
  // The key the tags are made with: 16 characters from the CSPRNG, one per
  // web session (renewed when the session times out and on logout).
  str tag_key;
  // The tag of a session: who 0 not logged in, 1 the web user, 2 the
  // administrator user. A page served to one never carries another's.
  str form_tag(int who) const;
  // Whether a form's tag lets the request change anything: the session's
  // tag, or the tag of a page served before the login when this POST is
  // the browser's answer to the login its first sending was asked for,
  // from the phone's own page (its Origin or Referer).
  bool form_tag_accepted(const str& tag);
  mutable str tags_key_;  // the key tags_ were made with
  mutable str tags_[3];
  timeout session_timer;
  // The packet capture: pcap records (16-byte header and the frame),
  // oldest first, kept below 500,000 bytes in all.
  struct pcap_buffer {
    static constexpr long kLimit = 500000;
    long total = 0;
    list<str> records;
    void add(const str& record);
    void clear() {
      records.clear();
      total = 0;
    }
    // The whole pcap file: global header and every record.
    str file_text() const;
  } capture;
  // Set while a form's answer shows a page with a query of the form's own
  // page name: that query was checked with the form.
  int form_reentry = 0;
  // The last multipart form was refused: 1 its tag, 2 it needs the
  // administrator, 3 a file it carried (upload_refusal says why).
  int upload_refused = 0;
  str upload_refusal;
  // What the preview of an imported phone-book file says it left out.
  str tbook_import_note;
  // SRV names still to try for the outbound proxy of identity 1.
  list<str> srv_names;
  TplSocket pcap_socket;
  TplSocket push_listener;
  TplSocket http_listener;
  TplSocket https_listener;
  // The names of the keys the web interface may press.
  list<str> key_names;

  // Once for the program: the open connections, their counts and the
  // request-wide values the template commands read.
  static list<TplSocket*> push_connections;
  static list<TplSocket*> http_connections;
  static bool logged_out;
  static bool security_warning_pending;
  static int tab_index;
  struct query_values {
    str type;
    str contactmanager;
    str identity;
    int index = -1;
  };
  static query_values request_query;

  // Stops the flash download that runs on the connection (it is going).
  void forget_connection(TplSocket* connection);
  static void remove_connection(TplSocket* connection, list<TplSocket*>& connections);
  static void disconnect_all(list<TplSocket*>& connections);
  static void on_session_timeout(void* self, void*);
  // The connection slots' deadlines are swept while a slot is held or
  // waited for (web_slots.h); after each sweep the waiting peers are
  // looked at again.
  void keep_sweeping();
  static void on_sweep(void* self, void*);
  timeout sweep_timer;

 private:
  friend struct web_access;
  struct login_state;
  struct nonce_record;
  struct flash_download;

  // The flash image is readable again; a failure asks for a reboot (not
  // while the server goes).
  void remount_writable();
  void listen_on(TplSocket& listener, uint16_t& port_member, const str& port, int transport);
  // A multipart/form-data POST: its parts act, then the answer (a refusal
  // of the whole form, or the page).
  void answer_multipart(TplSocket& connection, const str& message, str& target, const str& body,
                        const str& parameters, const str& host);
  // True when the request may go on; otherwise its answer (a challenge or
  // the login-failed page) has been sent. `form_request`: the request
  // carries a form (a POST, or a query that acts).
  bool check_login(TplSocket& connection, const str& method, const str& uri, const str& authorization,
                   bool form_request, bool& stale);
  bool check_credentials(const str& method, const str& uri, const str& authorization, bool& stale);
  // Credentials a request carries that needs none (a browser sends them
  // unasked): they still tell whose session it is, and count like any
  // other login when wrong; a blocked address's are not looked at.
  void offered_credentials(const str& method, const str& uri, const str& authorization);
  void send_challenge(TplSocket& connection, bool stale);
  void send_login_failed(TplSocket& connection, const str& address);
  void restart_session_timer();
  void clear_auth_state();
  login_state* login_of(const str& address, bool create);
  void serve_special(TplSocket& connection, const str& name, str& content, str& type, bool& dated,
                     bool& handled);
  // What a GET is answered with: the file, its name within its folder,
  // the content found (on disk when `found` is set) and its type.
  struct get_answer {
    str file, name, content, type;
    bool dated = true;
    const web_files::served_file* found = nullptr;
  };
  // The file a GET names (a photo, or a file of the page folder); false
  // when the request was answered, refused or handed on here.
  bool get_target_file(TplSocket& connection, const str& request, const str& target, const str& host, str& file,
                       str& name, bool& photo);
  // A page: its template filled in, or the redirection to it.
  void send_get_page(TplSocket& connection, const str& target, const str& host, bool redirect, const str& page);
  void send_get_file(TplSocket& connection, const get_answer& answer, const str& if_modified_since);
  void start_flash_download(TplSocket& connection);
  static void on_flash_timer(void* self, void* download);

  webserver_links links_;
  // The status line of the page served now, when it is not "200 Ok".
  const char* page_status_ = nullptr;
  // Set by the destructor: the objects around are going too.
  bool closing_ = false;
  // The phone-wide count of failed logins (whatever their address) and the
  // block it leads to, longer for each block in a row; the addresses that
  // logged in during this run, which such a block does not shut out.
  bool globally_blocked(int64_t now);
  void count_failure(int64_t now);
  bool trusted_address(const str& address) const;
  void trust_address(const str& address);
  int failed_logins_ = 0;
  int64_t last_failure_ms_ = 0;
  int64_t global_block_until_ms_ = 0;  // 0: no block
  int global_blocks_ = 0;              // blocks in a row
  int64_t global_block_ms_ = 0;        // the length of the last one
  int64_t global_block_end_ms_ = 0;    // when the last one ended or ends
  list<str> trusted_addresses_;
  list<login_state*> logins_;
  list<nonce_record*> nonces_;
  list<flash_download*> flash_downloads_;
  // Set while a request is handled: its peer address and connection id,
  // and whether its Origin (or Referer) names the phone itself.
  str peer_address_;
  int request_id_ = 0;
  bool from_own_page_ = false;
  // Addresses whose form without credentials (a POST, or a link with a
  // form query) was answered with a login challenge, and when: the form a
  // browser sends again with the login.
  struct challenged_form {
    str address;
    int64_t at_ms = 0;
  };
  list<challenged_form> challenged_forms_;
  void note_challenged_form();
  bool take_challenged_form();
  // This request is the browser's answer to such a challenge and its tag of
  // no login was taken: the request's later looks at the same tag (a
  // multipart form's fields, then its form) take it too.
  bool prelogin_tag_taken_ = false;
};

// Multi-byte UTF-8 characters as decimal character references; a text
// without them comes back unchanged.
str html_char_refs(const str& text);
// Character references ("&amp;", "&#38;", ...) back to characters.
str web_unescape(const str& text);
// DNS callback (first argument the web server): stores the first SRV
// answer of the web server's SRV names as the outbound proxy of identity
// 1, or asks for the next name.
void srv_outbound_callback(void* server, void* unused);
// One table row of cells (each cut to 42 bytes and escaped), bold with
// `bold`.
str html_table_row(const list<str>& cells, bool bold);
// Phone-book import files: rows of fields, the first line dropped as
// column names with `first_line`. CSV fields are XML-decoded; UTF-16
// little-endian text has tabs between fields. A file is read up to as
// many rows as the phone book holds entries and up to kImportColumns
// fields of a row; what lies beyond is left unread, and `left_out` (when
// given) says so.
constexpr int kImportRows = 200;
constexpr int kImportColumns = 128;
struct import_left_out {
  bool rows = false;     // more rows than kImportRows
  bool columns = false;  // a row of more fields than kImportColumns
};
list<list<str>> tbook_parse_csv(const str& file, bool first_line, import_left_out* left_out = nullptr);
list<list<str>> tbook_parse_unicode(const str& file, bool first_line, import_left_out* left_out = nullptr);
// Each cuts one unit off the front of its input, which keeps the rest.
str tbook_csv_cut_record(str& text);
str tbook_csv_cut_field(str& record, char separator);
str tbook_utf16_cut_line(str& text);   // UTF-16 LE in, big-endian units out
str tbook_utf16_cut_field(str& line);  // big-endian units
// The text with its first "$l" replaced by the line number.
str replace_line_placeholder(const str& text, int line);
