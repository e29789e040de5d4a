// The built-in certificate authority that issued the default certificate
// of the setting tls_default_cert. Its private key is kept nowhere.

#include "tls/tls_builtin.h"

#include "tls/x509.h"

namespace tls {

namespace {

// Carries one authority certificate as PEM text and hands it out as DER.
// tls_session::parse_own_credentials compares its subject key with the issuer key of the fallback
// certificate, and only on a match adds it to the session as second_certificate. Replacing this
// text therefore has to go together with the default certificate, or the two no longer match.
const char kAuthorityPem[] =
    "-----BEGIN CERTIFICATE-----\n"
    "MIIDTDCCAjSgAwIBAgICEAAwDQYJKoZIhvcNAQELBQAwRzELMAkGA1UEBhMCREUx\n"
    "DTALBgNVBAoMBHFlbHQxKTAnBgNVBAMMIHFlbHQgcGhvbmUgY2VydGlmaWNhdGUg\n"
    "YXV0aG9yaXR5MB4XDTI1MDEwMTAwMDAwMFoXDTQ5MTIzMTIzNTk1OVowRzELMAkG\n"
    "A1UEBhMCREUxDTALBgNVBAoMBHFlbHQxKTAnBgNVBAMMIHFlbHQgcGhvbmUgY2Vy\n"
    "dGlmaWNhdGUgYXV0aG9yaXR5MIIBIjANBgkqhkiG9w0BAQEFAAOCAQ8AMIIBCgKC\n"
    "AQEAxYfosPPzuM/JcHShhNcSV3CFk1BpmBMtwvmWYOVLuhDKJLBo+9MyOG/oSOKb\n"
    "CntVJDGKUVClF94VjnbnkdkEgLF+FW66GyScQM5KxgBtKa13GvsQHDK4UEReH61G\n"
    "HB1bwWvFAKro+wTEVEDG4FWmoBNVPehQZcYhxLLmDVMSpR5VyaJu/XBAfSEZAkXY\n"
    "m4DgJLd+46BOrfI8Fo/a0KVJwGnWXchYqHSS2uXzx0Lv7sUp+QgyNi1opPvT0gbH\n"
    "3y/b7deJ4YjYhcG46Bfeq3XUPowZPdw5psNqo1UV50ZtMU+F6PDfEJGNerZVAeUU\n"
    "YHU0llnEG9jUns8BOp6qy/lQmwIDAQABo0IwQDAPBgNVHRMBAf8EBTADAQH/MA4G\n"
    "A1UdDwEB/wQEAwIBBjAdBgNVHQ4EFgQUT+PDNAbKrieGgtQXzRxj+mc0wdMwDQYJ\n"
    "KoZIhvcNAQELBQADggEBAAzhAb9UKJ39ZiWIZtQOdBfivNDJ5R8CsJu8kqcQIiQT\n"
    "Y8gFqyuymIpFJZuKwGJ4bmhsrH6HVzv+DsQk3qNS79BASqQaOaG69jzHQquri47I\n"
    "V4Q1o/MOGVfcIjmi46s8LW3qO1f5D4c9BVEZZqeiAiTQWrFDvaaJZfiHntIDGH/S\n"
    "eAirthja2tKHwOX3p9zf38hOThTc78g6uyzp0DDw4r49ehmvSh4bYXTuZXSEJKNr\n"
    "XjK7opzqxYdifKm/5eGpyfRvSyKIQu0Zd8l58QB+7vo+KuoHCCuDgcYzpaDyHUt4\n"
    "ALU8KE48HM/Q7eug+Kg1s2+nrtXp0HHrZ5A+XT272bs=\n"
    "-----END CERTIFICATE-----\n";

}  // namespace

// The static is decoded on the first call and reused by later ones. pem_block finds the block by
// the two labels, so the BEGIN and END lines of the text must stay.
str builtin_authority_certificate() {
  static const str der = pem_block(str(kAuthorityPem), str("BEGIN CERTIFICATE"), str("END CERTIFICATE"), true);
  return der;
}

}  // namespace tls
