// Advice of charge: the ETSI document ("application/vnd.etsi.aoc+xml")
// or the AOC header of a call's message becomes a currency and a charge
// for the GUI's handler, registered as ("Sip", "aoc", "").

#include <cstdint>

#include "settings/setting_ids.h"
#include "sip/base/sip_config.h"
#include "sip/base/sip_tools.h"
#include "sip/event_packages.h"
#include "sip/sip.h"
#include "xml/xml_tree.h"

namespace {

const str kAocType("application/vnd.etsi.aoc+xml");

// Leading blanks, tabs and one '+' skipped, then digits; 0 without any.
// False when the value does not fit 64 bits.
bool read_unsigned(const str& text, uint64_t& out) {
  int i = 0;
  while (i < text.length() && (text[i] == ' ' || text[i] == '\t')) ++i;
  if (i < text.length() && text[i] == '+') ++i;
  out = 0;
  for (; i < text.length() && text[i] >= '0' && text[i] <= '9'; ++i) {
    if (__builtin_mul_overflow(out, 10u, &out) || __builtin_add_overflow(out, static_cast<uint64_t>(text[i] - '0'), &out))
      return false;
  }
  return true;
}

str decimal(uint64_t v) { return str(static_cast<unsigned long>(v), 0); }

}  // namespace

// In thousandths, in 64-bit integer arithmetic: the amount times the
// multiplier's integer part and its first three decimals.
str aoc_multiply(const str& amount, const str& multiplier) {
  if (amount.empty() || multiplier.empty()) return amount;
  const char sep = multiplier.find(',', 1) > 0 ? ',' : '.';
  const int at = multiplier.find(sep, 0);
  const str whole = at < 0 ? multiplier : multiplier.left(at);
  str fraction = at < 0 ? str() : multiplier.substr(at + 1);
  const int next = fraction.find(sep, 0);
  if (next >= 0) fraction = fraction.left(next);
  str digits;
  for (int i = 0; i < fraction.length() && i < 3 && fraction[i] >= '0' && fraction[i] <= '9'; ++i) digits += fraction[i];
  while (digits.length() < 3) digits += '0';

  uint64_t a = 0, units = 0, thousandths = 0, scaled = 0, product = 0;
  if (!read_unsigned(amount, a) || !read_unsigned(whole, units) || !read_unsigned(digits, thousandths)) return str();
  if (__builtin_mul_overflow(units, 1000u, &scaled) || __builtin_add_overflow(scaled, thousandths, &scaled) ||
      __builtin_mul_overflow(a, scaled, &product))
    return str();
  str frac = str(static_cast<int>(product % 1000), 3);
  while (frac.length() >= 2 && frac[frac.length() - 1] == '0') frac = frac.left(frac.length() - 1);
  const str integer = decimal(product / 1000);
  if (frac == "0") return integer;
  return integer + sep + frac;
}

void sip::process_aoc(connection& leg, const str& header) {
  const ComposedId key(str("Sip"), str("aoc"), str());
  CallbackHandler::CallbackObject* entry = callbacks.find(key);
  str currency, charge;
  if (leg.message.content_type.trim() == kAocType) {
    xml_tree doc;
    doc.SetInnerXml(leg.message.body);
    // Copies: an Xpath result lives only until the next evaluation.
    xml_tree element = doc.Xpath(str("/aoc/*/recorded-charges/recorded-currency-units"));
    if (!element.IsValid()) element = doc.Xpath(str("/aoc/aoc-s/charged-items/basic/price-time"));
    if (element.IsValid()) {
      currency = element.Xpath(str("/*/currency-id")).GetInnerXml();
      charge = element.Xpath(str("/*/currency-amount")).GetInnerXml();
    }
  } else {
    const str kind = get_header_param(header, str("charging-info"), ';').trim();
    if (kind == "currency") {
      const str multiplier = get_header_param(header, str("multiplier"), ';');
      const str remaining = get_header_param(header, str("remaining"), ';');
      const bool balance = !remaining.empty() && sip_setting(sid::aoc_amount_display).trim() == "balance";
      charge = aoc_multiply(balance ? remaining : get_header_param(header, str("amount"), ';'), multiplier);
      currency = get_header_param(header, str("currency"), ';');
    } else if (kind == "pulse") {
      charge = aoc_multiply(get_header_param(header, str("recorded-units"), ';'), sip_setting(sid::aoc_cost_pulse));
      currency = sip_setting(sid::aoc_pulse_currency);
    } else {
      return;
    }
  }
  if (entry == nullptr) return;
  var_set& vars = entry->params;
  vars.texts[str("GuiId")] = leg.call_id;
  vars.texts[str("currency")] = currency;
  vars.texts[str("charge")] = charge;
  if (entry->callback) entry->callback(vars);
}
