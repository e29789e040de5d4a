// Certificate validity window.

#include "tls/validity.h"

#include "core/timeutil.h"
#include "tls/x509.h"

namespace tls {

namespace {

bool day_number(const str& date, int& days) {
  if (date.field_count('/') != 3) return false;
  int day = date.field(0, '/').to_int(0), month = date.field(1, '/').to_int(0), year = date.field(2, '/').to_int(0);
  if (year < 50) year += 100;
  days = day + 30 * month + 365 * year;
  return true;
}

}  // namespace

int ValidityDaysLeftAt(const str& not_before, const str& not_after, int& period, int64_t now_utc) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  if (!time_split(now_utc, year, month, day, hour, minute, second)) return 0;
  int today = day + 30 * (month + 1) + 365 * (year - 1900);
  int from = 0, to = 0;
  if (!day_number(not_before, from) || !day_number(not_after, to)) return 0;
  period = to - from + 1;
  return from <= today && today <= to ? to - today + 1 : 0;
}

int ValidityDaysLeft(const str& not_before, const str& not_after, int& period) {
  int64_t now = 0;
  get_local_time(&now, nullptr, 0, 0, 0, 0, 0);
  return ValidityDaysLeftAt(not_before, not_after, period, now);
}

bool CertificateExpired(const x509_certificate& cert) {
  int period = 0;
  return ValidityDaysLeft(cert.not_before, cert.not_after, period) <= 0;
}

}  // namespace tls
