#pragma once
// Text helpers shared across the program: template expansion, splitting
// into fields and pairs, parameter lists, dial-number texts and the
// constant names of the audio devices and sources.

#include <functional>

#include "core/list.h"
#include "core/smap.h"
#include "core/str.h"

struct var_set;

// --- template expansion ---------------------------------------------------

// Gives the replacement of one section; `inner` is the section's text
// without the markers, nested sections already replaced.
using expansion_resolver = std::function<str(const str& inner, const var_set& context)>;

// Replaces every section from `open` to its matching `close` by what
// `resolve` gives for it. At each position the open marker is looked for
// before the close marker, and a close marker counts only inside a
// section, so nested sections are resolved first. An empty result removes
// the section, unless `keep` is set: then the section stays as it is (its
// nested sections replaced). An open marker without a matching close
// marker is dropped; the text after it stays, with the complete sections
// inside it replaced. The whole text is processed again, 3 passes in all at
// most, while the result still holds the open marker and the last pass
// changed it. Empty markers leave the text unchanged.
str apply_expansion(const str& text, const expansion_resolver& resolve, const str& open,
                    const str& close, const var_set& context, bool keep);

// --- fields and pairs -----------------------------------------------------

// The fields of the text split at any byte of `seps` (leading separators
// skipped, a run of separators counting as one), each trimmed of `trim`
// (an empty set trims nothing).
list<str> split_trimmed(const str& text, const str& seps, const str& trim);

// Pairs of the text split at `pair_sep` (empty pieces skipped), each split
// at its first `value_sep` into name and value (value empty without one).
// With `unescape` both are URL-decoded.
list<pair<str, str>> split_pairs(const str& text, char pair_sep, char value_sep, bool unescape);

// The value of the first pair whose first member equals key (case
// ignored); false, with `value` untouched, when there is none.
bool find_pair_value(const list<pair<str, str>>& pairs, const str& key, str& value);

// The index-th '&'-separated field of a query (runs of '&' count as one),
// %xx escapes decoded; empty when there is none.
str get_query_field(const str& query, int index);

// In a ','-separated list of name=value items (the parameters of an HTTP
// authentication header), the value of the item named `name` (case
// ignored), its double quotes removed. Commas inside quotes do not split.
// Empty when absent.
str list_param_value(const str& params, const str& name);

// Sorts `keys` by str::less_nocase (stable insertion sort) and reorders
// each parallel list that is given and holds as many elements as `keys` in
// the same way; a parallel list of another length is not touched.
void sort_str_lists_nocase(list<str>& keys, list<str>* second = nullptr,
                           list<str>* third = nullptr);

// --- numbers and digits ---------------------------------------------------

// Only the DTMF characters 0-9, A-D (upper case), '#', '*', '^' and '!';
// ',' becomes ten '^' pauses; any other byte is dropped and logged.
str filterDtmfOnly(const str& text);

// True when the text, with '+' trimmed from both ends and every blank, '(',
// ')', '-', '*' and '#' removed, is a non-empty run of digits.
bool is_dial_number(const str& text);

// The ENUM domain of a number: its digits (a leading '+' dropped) in
// reverse order, each followed by '.', then `suffix`. Empty when the text
// is not digits with an optional leading '+'.
str enum_domain_of_number(const str& number, const str& suffix);

// The preset ENUM dial-plan rules of a country code, an area code and a
// host: each rule "|expression|replacement|flags" followed by a blank.
// They turn international ("00..."), national ("0...") and local numbers
// into "+<E.164>@host"; the flag 'd' makes a match the number dialled.
str preset_dial_plan(const str& country_code, const str& area_code, const str& host);

// --- constant names ---------------------------------------------------------

// "NONE", "HANDSET SPEAKER", "HEADSET SPEAKER", "HANDSET", "HEADSET",
// "HANDSFREE_NO_AEC", "SPEAKER", "RINGER", "RINGER SPEAKER", "MAX" for
// 0..9; the empty text outside.
const str& audio_device_name(int device);

// "IDLE", "RTP", "SYNTH", "SYNTH-RTP", "KNOCKING", "FIFO", "MULTICAST",
// "MAX" for 0..7; the empty text outside.
const str& audio_source_name(int source);
