// A question with up to three answers (yes, no, abort), shown by the
// Confirm state: the title, the wrapped text and one soft key per offered
// answer. The answer goes to the action's owner.

#include "core/log.h"
#include "gui/fkey_enum.h"
#include "gui/gui_object.h"
#include "provisioning/provisioning.h"
#include "settings/language.h"

namespace {

constexpr int kYes = 0;
constexpr int kNo = 1;
constexpr int kAbort = 2;
const char* const kAnswers[3] = {"yes", "no", "abort"};
// Soft-key position of each answer (abort, no, yes from the left).
const int kPositions[3] = {2, 1, 0};
const int kLabelTexts[3] = {lang_yes, lang_no, lang_abort_label};

}  // namespace

void gui_object::show_decision(const str& title, const str& text, bool yes, bool no, bool abort,
                               const str& action) {
  decision_title = title;
  decision_text = text;
  decision_action = action;
  decision_offers[kYes] = yes;
  decision_offers[kNo] = no;
  decision_offers[kAbort] = abort;
  log_printf(LOG_NOTICE, LOG_MOD_GUI, "decision question %s\n", action.c_str());
  if (state != gui_state::confirm || confirm_action != kConfirmDecision) decision_return_state = state;
  confirm_action = kConfirmDecision;
  if (state == gui_state::confirm) DisplayState(true, true);
  else goto_state(gui_state::confirm);
}

void gui_object::draw_decision() {
  int keys[4] = {0, 0, 0, 0};
  clear_document_softkeys();
  for (int a = 0; a < 3; ++a) {
    if (!decision_offers[a]) continue;
    keys[kPositions[a]] = fkey_enum::remote_f1 + kPositions[a];
    softkey_labels[fkey_enum::remote_f1 + kPositions[a]].label = get_text(kLabelTexts[a]);
  }
  draw_text_page(false, decision_title, decision_text, keys);
  canvas.Flush(*this, true);
}

bool gui_object::key_on_decision(const str& key) {
  int answer = -1;
  for (int a = 0; a < 3; ++a) {
    str position(kPositions[a] + 1, 0);
    if (key == str("F_REMOTE_F") + position || key == str("F") + position) answer = a;
  }
  if (key == "ENTER" || key == "F_OK") answer = kYes;
  if (key == "CANCEL" || key == "F_CANCEL" || key == "ONHOOK")
    answer = decision_offers[kAbort] ? kAbort : kNo;
  if (answer < 0 || !decision_offers[answer]) return false;
  decision_answer(str(kAnswers[answer]));
  return false;
}

void gui_object::decision_answer(const str& answer) {
  str action = decision_action;
  decision_action.clear();
  gui_state back = decision_return_state;
  leave_decision();
  confirm_action = -1;
  if (back == gui_state::confirm || back == gui_state::none) goto_best_state(true);
  else goto_state(back);
  log_printf(LOG_NOTICE, LOG_MOD_GUI, "decision %s: %s\n", action.c_str(), answer.c_str());
  if (action == "barge_in") {
    barge_in_answered(answer == "yes");
    return;
  }
  if (!software_update_decision(*this, action, answer))
    log_printf(LOG_WARN, LOG_MOD_GUI, "decision %s: no handler\n", action.c_str());
}

void gui_object::leave_decision() { clear_document_softkeys(); }
