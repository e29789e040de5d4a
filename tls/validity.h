#pragma once
// The validity window of a certificate, counted in approximate days
// (30-day months, 365-day years) as the certificate pages show it.

#include <cstdint>

#include "core/str.h"

struct x509_certificate;

namespace tls {

// Days left, counting today, when today (UTC) lies within the DD/MM/YY
// dates; 0 otherwise. period gets the period's length in days when both
// texts are well formed. Years 00-49 are 2000-2049, 50-99 1950-1999.
int ValidityDaysLeft(const str& not_before, const str& not_after, int& period);
// The same for a given UTC time in seconds.
int ValidityDaysLeftAt(const str& not_before, const str& not_after, int& period, int64_t now_utc);
// True when today lies outside the certificate's period or its dates
// cannot be read.
bool CertificateExpired(const x509_certificate& cert);

}  // namespace tls
