// The typed number as text: the US number format of the dialling screen
// (chosen by the time zone) and IP addresses typed with stars.

#include "gui/dialing/dialing.h"

namespace {

// Country-code lengths by the first two digits of an international number.
const char kCountryCodeLengths[10][11] = {
    "0000000000", "1111111111", "2333333223", "2222232332", "2232222222",
    "3222222223", "2222222333", "1111111111", "3222232332", "2222223323",
};

int country_code_length(const str& digits) {
  if (digits.length() < 2) return 0;
  char a = digits[0], b = digits[1];
  if (a < '0' || a > '9' || b < '0' || b > '9') return 0;
  return kCountryCodeLengths[a - '0'][b - '0'] - '0';
}

// The first four dotted parts, trimmed, without leading zeros.
str normalize_dotted_quad(const str& text) {
  list<str> parts;
  for (int i = 0; i < 4; ++i) {
    str part = text.field(i, '.').trim();
    int z = 0;
    while (z < part.length() - 1 && part[z] == '0') ++z;
    part = part.substr(z);
    parts.push_back(part.empty() ? str("0") : part);
  }
  return str::join(parts, str("."));
}

}  // namespace

bool gui_dialing::all_digits(const str& text) {
  for (int i = 0; i < text.length(); ++i)
    if (text[i] < '0' || text[i] > '9') return false;
  return true;
}

void gui_dialing::choose_us_number_format() {
  us_number_format = false;
  if (setting_bool(sid::dialnumber_us_format)) {
    static const char* const kUsZones[] = {"USA-10", "USA2-10", "USA-9", "USA-8",
                                           "USA-7",  "USA2-7",  "USA-6", "USA-5"};
    str zone = setting(sid::timezone);
    for (const char* name : kUsZones)
      if (zone.equals(str(name))) us_number_format = true;
  }
}

str gui_dialing::format_us_number(const str& number) const {
  if (!us_number_format || number.length() <= 3) return number;
  str head = number.left(3);
  str rest = number.substr(3);
  if (head == "011") {
    int n = country_code_length(rest);
    if (n > 0 && n < rest.length()) return str("011-") + rest.left(n) + "-" + rest.substr(n);
    return str("011-") + rest;
  }
  if (head == "555") return str("(") + head + ")-" + rest;
  if (rest.length() < 4) return str("(") + head + ")" + rest;
  return str("(") + head + ")" + rest.left(3) + "-" + rest.substr(3);
}

str gui_dialing::ip_from_star_notation(const str& text) {
  if (text.empty() || text[0] == '*') return text;
  for (int i = 0; i < 4; ++i) {
    str part = text.field(i, '*');
    if (part.empty() || !all_digits(part) || part.length() > 3) return text;
    int value = part.to_int(-1);
    if (value > 255 || (i == 0 && value < 1)) return text;
  }
  // The fields must be the leading ones: "**" would skip an empty field.
  if (text.contains(str("**"))) return text;
  return normalize_dotted_quad(text.replace_char('*', '.'));
}
