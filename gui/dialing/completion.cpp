// Number completion by the servers: the completion service's HTTP request
// and answer, and the guesses that come back (from it or from the SIP
// stack's number guessing). Their list on the dialling screen is the GUI's
// (gui_dialing.cpp).

#include <algorithm>
#include <vector>

#include "core/log.h"
#include "core/uri.h"
#include "gui/dialing/dialing.h"
#include "gui/edit/edit.h"
#include "gui/identities/identities.h"
#include "gui/state/state_machine.h"
#include "sip/sip_interface.h"
#include "webclient/webclient.h"

namespace {

constexpr int kMaxGuessLines = 100;
constexpr int kCompletionTimeoutMs = 30000;
// The phone book's typed search asks the service after this pause.
constexpr int kSearchDelayMs = 500;

gui_dialing* self(void* dialing) { return static_cast<gui_dialing*>(dialing); }

// The lines of a text up to the first empty one, at most kMaxGuessLines.
list<str> guess_lines(const str& text) {
  list<str> lines;
  str rest = text;
  while (!rest.empty() && lines.count() < kMaxGuessLines) {
    str line = rest.pop_line();
    if (line.empty()) break;
    lines.push_back(line);
  }
  return lines;
}

// The three guess lists sorted together, ASCII case ignored, by the sort
// keys when the first one is not empty, else by the shown texts.
void sort_guesses(list<str>& names, list<str>& numbers, list<str>& keys) {
  std::vector<str> n, v, k;
  for (const str& s : names) n.push_back(s);
  for (const str& s : numbers) v.push_back(s);
  for (const str& s : keys) k.push_back(s);
  const bool by_key = !k.empty() && !k.front().empty();
  const std::vector<str>& order = by_key ? k : n;
  std::vector<size_t> index(n.size());
  for (size_t i = 0; i < index.size(); ++i) index[i] = i;
  std::stable_sort(index.begin(), index.end(), [&](size_t a, size_t b) {
    str x = a < order.size() ? order[a] : str();
    str y = b < order.size() ? order[b] : str();
    return str::less_nocase(x, y);
  });
  names.clear();
  numbers.clear();
  list<str> sorted_keys;
  for (size_t i : index) {
    names.push_back(n[i]);
    numbers.push_back(i < v.size() ? v[i] : str());
    if (i < k.size()) sorted_keys.push_back(k[i]);
  }
  if (!k.empty()) keys = sorted_keys;
}

}  // namespace

str gui_dialing::completion_lookup() const {
  if (machine_.state == gui_state::edit_number) return str("guess");
  if (machine_.state == gui_state::addressbook) return str("address");
  return str();
}

void gui_dialing::completion_request_timeout(void* dialing, void*) {
  gui_dialing* g = self(dialing);
  str kind = g->completion_lookup();
  if (kind.empty()) return;
  if (g->guess_request_pending || g->proxy_text.empty() || g->services_.web_client == nullptr) return;
  const int n = g->identities_.current_identity() + 1;
  WebUri uri(g->setting(aid::user_host, n), true, true);
  uri.SetFileName(str("post.htm"));
  uri.AddQueryParameter(str("action"), str("COMPLETE"));
  uri.AddQueryParameter(str("user"), g->setting(aid::user_name, n));
  uri.AddQueryParameter(str("domain"), uri.GetHostPort());
  uri.AddQueryParameter(str(), g->edit_.edit_buffer);
  uri.AddQueryParameter(str("lookup"), kind);
  uri.AddQueryParameter(str("max-hits"), str("10"));
  uri.AddQueryParameter(str("tag"), g->guess_tag);
  auto answered = [g](const WebUri&, const str&, int code, const str& body) { g->completion_answer(code, body); };
  g->services_.web_client->request(uri, str("GET"), str(), str("Accept: */*\r\n"), answered, str(),
                                   kCompletionTimeoutMs);
  g->url_guess_timer.stop();
  g->guess_request_pending = true;
}

void gui_dialing::proxy_guess_timeout(void* dialing, void*) {
  gui_dialing* g = self(dialing);
  if (!g->setting_bool(sid::use_proxy_number_guessing) || g->guess_request_pending) return;
  g->services_.sip.send_number_guessing_publish(str(g->identities_.current_identity(), 0), g->edit_.edit_buffer);
  g->guess_timer.stop();
  g->guess_request_pending = true;
}

bool gui_dialing::complete_search(const str& text, bool suggest) {
  if (suggest && !guess_result_text.empty()) {
    const str first = guess_result_text.pop_line();
    const str next = guess_result_text.pop_line();
    const str name = first.field(0, ',', false, true);
    dial_text = !name.empty() ? next.field(0, ',', false, true) : next.field(1, ',', false, true);
    return true;
  }
  if (guess_request_pending || text.empty()) return false;
  if (proxy_text.empty())
    services_.sip.send_proxy_config_publish(str(settings_.current_identity(), 0));
  else
    TIMEOUT_START(url_guess_timer, kSearchDelayMs, completion_request_timeout, 0, this, nullptr);
  return false;
}

void gui_dialing::reset_completion() {
  guess_tag.clear();
  guess_result_text.clear();
  proxy_text.clear();
  guess_request_pending = false;
}

void gui_dialing::drop_guesses() {
  guess_names.clear();
  guess_numbers.clear();
  guess_extra.clear();
}

void gui_dialing::completion_answer(int code, const str& body) {
  guess_request_pending = false;
  if (code < 200 || code > 299) return;
  str rest = body;
  str first = rest.pop_line();
  guess_tag = str::header_value(first, str("tag"));
  // The line after the header line is not part of the results.
  rest.pop_line();
  guess_result_text = rest;
  if (dial_text == edit_.edit_buffer && !guess_result_text.empty()) {
    list<str> lines = guess_lines(guess_result_text);
    add_guesses(lines, lines);
  }
}

void gui_dialing::add_guesses(const list<str>& texts, const list<str>& numbers) {
  guess_request_pending = false;
  if (typing_digits() && edit_.edit_buffer.length() < setting(sid::guess_start_length).to_int(4)) return;
  auto number = numbers.begin();
  for (const str& text : texts) {
    guess_names.push_back(text);
    guess_numbers.push_back(number.valid() ? *number : str());
    if (number.valid()) ++number;
  }
  if (guess_names.empty()) return;
  if (setting_bool(sid::ldap_sort_results)) sort_guesses(guess_names, guess_numbers, guess_extra);
  show_guess_list();
  machine_.DisplayState();
}
