#pragma once
// The pure encoding work of the LDAP client: BER lengths and integers, the
// three requests it sends, the filter template language with its encoder,
// keypad letter expansion and two number helpers. Texts are bytes.

#include "core/list.h"
#include "core/str.h"

// Definite-form length octets for the content's length.
str ber_length(const str& content);
// Length octets of the element at the start of the text.
int ber_length_octets(const str& element);
// Content length of the element at the start of the text; 0 when the
// length octets are cut short or not of the definite form.
unsigned ber_content_length(const str& element);
// Octets of a message id INTEGER with the top bit of the first clear.
int ber_int_length(unsigned id);

// One element: tag, length, content.
str ber_element(unsigned char tag, const str& content);
// An INTEGER of the id in ber_int_length octets.
str ber_message_id(unsigned id);

str ldap_bind_request(unsigned id, const str& name, const str& password);
str ldap_unbind_request(unsigned id);
// max_hits: the setting's text (empty means 50).
str ldap_search_request(unsigned id, const str& base, const str& max_hits, const str& filter,
                        const list<str>& attributes);
// A StartTLS extended request.
str ldap_starttls_request(unsigned id);

// Match kind 1: equality; 2: initial substring.
str ldap_encode_filter(const str& templ, const str& text, int kind);

str t9_key_letters(char c);
list<str> t9_expand(const str& text);

bool ldap_is_number(const str& text);
str ldap_clean_number(const str& value);
// The names of an attribute-list setting, split at blanks and line breaks.
list<str> ldap_attribute_names(const str& setting);
