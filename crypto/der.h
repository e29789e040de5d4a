#pragma once
// ASN.1 DER elements (single-byte tags, definite lengths of up to four
// length bytes) and big-endian number codecs.
//
// Reading never goes past the data: a byte beyond the end reads as 0 and
// a content is cut to the bytes present.

#include "core/list.h"
#include "core/str.h"

struct der_element {
  str content;
  int length = 0;        // content length from the length octets
  int number = 0;        // tag number (low five bits of the identifier)
  int tag_class = 0;     // 0x00, 0x40, 0x80 or 0xC0
  int constructed = 0;   // 1 when bit 0x20 of the identifier is set

  der_element() = default;
  explicit der_element(const str& element);
};

int get_class(const str& element);       // 0 for an empty element
int get_type(const str& element);        // 5 for an empty element
int is_constructed(const str& element);  // 0 for an empty element
// Number of long-form length bytes announced at index (0 for short form).
int der_length_size(const str& element, int index);
// The length encoded at index; lengths that do not fit an int read as -1.
int der_length(const str& element, int index);
// The n-byte (1 to 4) big-endian number at index.
unsigned read_be(const str& data, int n, int index);
str der_content(const str& element);
// The complete sub-elements of a constructed element, in order; the
// element's content is consumed. Empty for a primitive element.
list<str> get_subelements(der_element& element);

// The low n bytes (1 to 4) of value, most significant first.
str uint_to_bytes(unsigned value, int n);
str length_prefixed(const str& data, int n);
int der_length_bytes(unsigned length);
str der_encode(int tag, const str& content);
// The OBJECT IDENTIFIER element of the arcs; empty for fewer than two.
str der_oid(const list<unsigned>& arcs);
