// The template dial plan: each typed character runs the whole typed text
// through the templates of dialplan.xml, which may rewrite it, say that it
// is complete (dial now, or when the auto-dial timer runs out), fix the
// identity of the call, or play the secondary dial tone behind an access
// digit and restart the entry.
//
// Pattern characters: "." any one character, "[a-b]" one of a range (five
// characters, the third and fifth not read), "*" at the end one or more
// characters, "\*" and "*" elsewhere a star, "#" at the end of the typed
// text completes it (and is dropped), "X," plays the secondary dial tone
// when X is the last typed character. Rewrite characters replace the typed
// ones from the left; "." and the end of the rewrite copy them.

#include "gui/dialing/dialing.h"
#include "gui/audio/audio.h"
#include "gui/calls/calls.h"
#include "gui/base/synth_modes.h"
#include "gui/state/state_machine.h"
#include "gui/edit/edit.h"
#include "gui/identities/identities.h"
#include "gui/lists/contact_list_screens.h"

#include "core/log.h"

namespace {

char at(const str& text, int i) { return i >= 0 && i < text.length() ? text[i] : '\0'; }

// One template against the typed text.
struct dialplan_match {
  enum outcome_e { no_match, ended, complete, dial_tone, send_now };

  const str& typed;
  str pattern;
  const str& rewrite;
  str result;
  bool final_template = false;

  // Passes over the typed text; each pass matches one typed character
  // (a rewrite tail repeats the last one).
  outcome_e run() {
    const int np = pattern.length();
    const int nt = typed.length();
    const int nr = rewrite.length();
    int i = 0, j = 0, k = 0;
    bool star_wild = true;
    bool rewrite_tail = false;
    // A rewrite tail adds one character a pass, so this bound is never
    // reached by a well-formed template; it keeps a broken one finite.
    const int max_passes = 4 * (np + nt + nr) + 16;
    for (int pass = 0; pass < max_passes && i < np && j < nt; ++pass) {
      const char ct = typed[j];
      const char cp = at(pattern, i);
      auto emit = [&](bool mark_end) {
        const char cr = at(rewrite, k);
        if (cr == '.' || cr == '\0') {
          result += str(&ct, 1);
          return;
        }
        result += str(&cr, 1);
        ++k;
        if (mark_end && i == np - 1) rewrite_tail = true;
      };
      if (cp == '\\' && i != np - 1 && pattern[i + 1] == '*') {
        ++i;
        star_wild = false;
        continue;
      }
      if (ct == cp) {
        if (j == nt - 1 && i + 1 < np && pattern[i + 1] == ',') return dial_tone;
        if (star_wild && cp == '*') {
          emit(false);
        } else if (cp == '#' && j == nt - 1 && result.length() == j) {
          return send_now;
        } else {
          emit(true);
        }
      } else if (cp == '[') {
        const char lo = at(pattern, i + 1);
        const char hi = at(pattern, i + 3);
        i += 4;
        if (lo <= ct && ct <= hi) emit(true);
        else result.clear();
      } else if (cp == '.' || (star_wild && cp == '*' && i == np - 1)) {
        emit(true);
      } else {
        result.clear();
      }

      if (nr > 0 && result.length() == nr) return complete;
      if (np == nr && !result.empty() && result.length() == nt && i == np - 1) return complete;
      if (nr == 0 && result.length() == nt && j == result.length() - 1 && i == np - 1) return complete;
      if (result.empty()) return no_match;
      if (nt == np && j == nt - 1 && i == j) final_template = true;
      if (i > np - 1) return ended;
      if (!rewrite_tail) {
        if (cp == '*' && star_wild && i == np - 1) {
          ++j;
        } else {
          ++i;
          star_wild = true;
          ++j;
        }
      }
    }
    return ended;
  }
};

gui_dialing* self(void* dialing) { return static_cast<gui_dialing*>(dialing); }

}  // namespace

gui_dialing::gui_dialing(gui_settings_view& settings, gui_services& services,
                         SelectionListCtx& selection_list, gui_identities& identities,
                         gui_state_machine& machine, gui_display& display, gui_edit& edit, gui_audio& audio,
                         gui_calls& calls, CallLists& call_lists, ContactUtils& contact_list)
    : settings_(settings),
      services_(services),
      selection_list_(selection_list),
      identities_(identities),
      machine_(machine),
      display_(display),
      edit_(edit),
      audio_(audio),
      call_lists_(call_lists),
      contact_list_(contact_list),
      calls_(calls),
      calls_subscription_(calls.events, calls_answers_),
      identities_subscription_(identities.events, identities_answers_),
      machine_subscription_(machine.events, machine_answers_) {
  for (dialplan_template& d : dialplan) d.identity = 0;
}

void gui_dialing::start() { dial_text.clear(); }

void gui_dialing::auto_dial_timeout(void* dialing, void*) { self(dialing)->key_on_edit_number(str("ENTER")); }

void gui_dialing::arm_auto_dial(int secs) {
  unsigned limited = timeout_limit_secs(secs < 0 ? kMaxTimerSecs + 1 : static_cast<unsigned>(secs));
  TIMEOUT_START(auto_dial_timer, static_cast<int>(limited * 1000), auto_dial_timeout, 0, this, nullptr);
}

void gui_dialing::auto_dial_or_stop() {
  str value = setting(sid::auto_dial);
  int secs = value.to_int(0);
  if (value.equals(str("off")) || secs <= 0) auto_dial_timer.stop();
  else if (!contact_list_.IsContactListScreenOpen()) arm_auto_dial(secs);
}

str gui_dialing::evaluate_dialplan(const str& number, bool& send_now, str& identity) {
  str outcome;
  str pattern;
  int rewrite_length = 0;
  int timeout_secs = 0;
  for (int t = 0; t < kDialplanSlots; ++t) {
    const dialplan_template& templ = dialplan[t];
    if (templ.match.empty()) {
      outcome.clear();
      break;
    }
    identity = templ.identity >= 1 ? identities_.identity_address(templ.identity) : str();
    timeout_secs = templ.timeout.to_int(0);
    rewrite_length = templ.rewrite.length();
    pattern = templ.match;
    if (second_dialtone_active) {
      if (pattern.length() < 2 || pattern[1] != ',') continue;
      pattern = pattern.substr(2);
    }
    if (pattern.empty() || number.empty()) {
      outcome.clear();
      continue;
    }
    dialplan_match m{number, pattern, templ.rewrite, str()};
    dialplan_match::outcome_e how = m.run();
    outcome = m.result;
    switch (how) {
      case dialplan_match::dial_tone:
        // The screen is redrawn and the secondary dial tone plays.
        machine_.DisplayState(false, false);
        audio_.set_synth_mode(synth_mode::dial_tone, audio_.audio_device, true);
        second_dialtone_active = true;
        edit_.edit_buffer = m.result;
        return m.result;
      case dialplan_match::send_now:
        send_now = true;
        return m.result;
      case dialplan_match::complete:
        if (timeout_secs > 0) arm_auto_dial(timeout_secs);
        else send_now = true;
        return m.result;
      case dialplan_match::no_match:
      case dialplan_match::ended:
        break;
    }
    if (m.final_template) break;
  }
  if (outcome.empty()) {
    identity.clear();
    auto_dial_or_stop();
    return number;
  }
  // A final "*" needs a character of its own: a text that ends before it
  // is not complete.
  bool star_covered = pattern.ends_with(str("*")) && outcome.length() == number.length() &&
                      outcome.length() >= pattern.length();
  if (outcome.length() == pattern.length() || outcome.length() == rewrite_length ||
      star_covered) {
    arm_auto_dial(timeout_secs);
  } else {
    auto_dial_or_stop();
  }
  return outcome;
}

void gui_dialing::clear_dialplan() {
  for (dialplan_template& d : dialplan) {
    d.match.clear();
    d.timeout.clear();
    d.scheme.clear();
    d.user.clear();
    d.rewrite.clear();
  }
}
