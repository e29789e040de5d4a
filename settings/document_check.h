#pragma once
// Checking a settings document whole before any of it is applied: an
// uploaded settings file and a provisioned one are taken only when they
// are well-formed settings documents whose values a store can write back.

#include "core/str.h"

class settings;

enum class settings_document_fault {
  none,
  damaged,       // meant as a settings document, but not well-formed XML
  not_settings,  // no root the store reads (whether well-formed or not)
  too_large,     // a file a store writes after it would pass its limit
};

// Reads the document into a scratch store, never into `store`: seeded with
// what `store` would write now, or with the defaults alone when the
// document `replaces_all` (an upload by hand, after a factory reset). The
// document passes when the config.xml and fkeys.xml a store writes then,
// and its phone book and dial plan, fit the limits write_file keeps.
// On a fault, `reason` is one sentence for the log and the page.
[[nodiscard]] settings_document_fault check_settings_document(settings& store, const str& text, bool replaces_all,
                                                              str& reason);

// Whether the text is XML (its first byte past white space and a byte
// order mark is "<"); a provisioning server may also send the old
// "name: value" lines.
bool looks_like_xml(const str& text);
