// Assign actions: loading, the candidate stores kept current by observers,
// running and the XML form.

#include "fkeys/assign_action.h"

#include "core/log.h"
#include "core/regex.h"
#include "fkeys/variable_store.h"
#include "xml/xml_tree.h"

namespace {

// Copies values from a source into variables or states of variable stores. Each side works either
// on the local store or on candidates among all stores, which observers update as stores change
// state or type or are removed. Run() collects the values, narrows the destinations by their
// requirements and hands the values out in Assign(). The observer records point back to the
// action, so they must be unregistered by Clear() before it is reloaded. Copying goes through the
// XML form, which gives the copy observers of its own.
constexpr int kMaxAssignments = 242;

const str kState("state");
const str kType("type");
const str kIndex("index");
const str kThis("this");
const str kStateNotType("upd_state_not_type");
const str kSourceNotDestination("upd_src_not_dest");

// The level is checked first, so a suppressed text is not formatted.
void log_line(int level, const char* text) {
  if (log_get_level(LOG_MOD_TOOLS) >= level) log_printf(level, LOG_MOD_TOOLS, "%s", text);
}

// True when the store passes every requirement, each evaluated with an
// empty local store (these requirements read the candidate only).
bool passes(VariableStore* store, const list<Requirement>& requirements) {
  const VariableStore no_local(1);
  list<VariableStore*> one(store);
  for (const Requirement& r : requirements) {
    // FilterContexts() narrows the list it is given, so a list holding just this store turns into
    // a yes or no answer: empty means that it failed.
    r.FilterContexts(&no_local, one);
    if (one.empty()) return false;
  }
  return true;
}

// Every requirement narrows what the previous one left, so a store must meet all of them to
// remain.
void filter_all(const list<Requirement>& requirements, const VariableStore* local, list<VariableStore*>& stores) {
  for (const Requirement& r : requirements) r.FilterContexts(local, stores);
}

// Appends the requirements of a side's "require..." attributes.
void read_requirements(const xml_tree& element, list<Requirement>& requirements) {
  for (const name_value& a : element.GetAttributeList()) {
    // Only the start of the name counts. The number that write_requirements() adds keeps the
    // attribute names distinct and is not read back.
    if (!a.name.starts_with(str("require"), true)) continue;
    requirements.emplace_back()->Parse(xml_unquote_attribute(a.value));
  }
}

// `number` is passed by reference so that several lists share one count. Two type requirements and
// one state requirement become require1, require2 and require3.
void write_requirements(xml_tree& element, const list<Requirement>& requirements, int& number) {
  for (const Requirement& r : requirements) element.SetAttribute(str("require") + str(number++, 0), r.ToText());
}

void remove_store(list<VariableStore*>& stores, const VariableStore* store) {
  for (auto it = stores.begin(); it.valid();) {
    if (*it == store) it = stores.erase(it);
    else ++it;
  }
}

}  // namespace

// --- copy and clear ----------------------------------------------------------------

AssignAction::AssignAction(const AssignAction& other) { *this = other; }

AssignAction& AssignAction::operator=(const AssignAction& other) {
  // Clear() would otherwise wipe the source of the copy before it is read.
  if (this == &other) return *this;
  Clear();
  if (other.source_kind == AssignSourceKind::None || other.destination_kind == AssignDestinationKind::None)
    return *this;
  // Loading from XML registers observers that point to this object; copied records would still
  // point to `other`. An incomplete action gives an empty fragment and leaves this one cleared.
  const xml_tree fragment = other.ToXml();
  for (const xml_tree& element : fragment.GetChildList()) LoadElement(element);
  return *this;
}

void AssignAction::Clear() {
  for (VariableStoreObserver* record : observers) {
    // State and type observers are removed by different calls, and the flag set in Observe() tells
    // which one applies.
    const bool* state_not_type = record->context.flags.find(kStateNotType);
    if (state_not_type != nullptr && *state_not_type) VariableStore::RemoveStateObserver(record);
    else VariableStore::RemoveTypeObserver(record);
  }
  observers.clear();
  if (removal_observer != nullptr) VariableStore::RemoveRemovalObserver(removal_observer);
  removal_observer = nullptr;
  source_kind = AssignSourceKind::None;
  destination_kind = AssignDestinationKind::None;
  source = Side();
  destination = Side();
  value_match.clear();
  value_replace.clear();
  destination_index_requirements.clear();
}

// --- loading ------------------------------------------------------------------------

void AssignAction::LoadElement(const xml_tree& element) {
  // Any element name other than "source" is loaded as the destination.
  LoadSide(element, element.GetName(false) == "source");
}

void AssignAction::LoadSide(const xml_tree& element, bool is_source) {
  Side& side = is_source ? source : destination;
  // The number is cast to one or the other kind enum below, so 1 for "state", 2 for another id and
  // 3 for no id must fit both. A value attribute takes precedence over an id.
  int kind = 3;
  if (is_source && element.HasAttribute(str("value"))) {
    kind = static_cast<int>(AssignSourceKind::Value);
    side.text = element.GetAttribute(str("value"));
  } else {
    side.text = element.GetAttribute(str("id"));
    if (side.text == kState) kind = 1;
    else if (!side.text.empty()) kind = 2;
  }
  if (is_source) {
    source_kind = static_cast<AssignSourceKind>(kind);
    value_match = element.GetAttribute(str("value_match"));
    value_replace = element.GetAttribute(str("value_replace"));
  } else {
    destination_kind = static_cast<AssignDestinationKind>(kind);
  }
  // Only the context "all" opens the other stores; a missing or different context means the local
  // store.
  side.local_only = element.GetAttribute(str("context")) == "all" ? 0 : 1;
  read_requirements(element, side.requirements);
  if (!is_source) {
    for (auto it = side.requirements.begin(); it.valid();) {
      // The index changes with every assignment, so requirements on it cannot be applied once for
      // the whole run. They are set apart here for Assign() to evaluate on each pass.
      if (!it->RefersTo(kIndex, true)) {
        ++it;
        continue;
      }
      destination_index_requirements.push_back(*it);
      it = side.requirements.erase(it);
    }
  }
  // Has to come last, because it sorts the requirements read above into further lists.
  if (side.local_only == 0) SetupCandidates(side, is_source);
}

// Requirements that look at state or type alone are applied now and afterwards upon changes
// reported by observers. The others stay in side.requirements and are evaluated on each run, as
// they may need the local store.
void AssignAction::SetupCandidates(Side& side, bool is_source) {
  side.candidates = VariableStore::GetAll();
  const VariableStore no_local(1);
  for (auto it = side.requirements.begin(); it.valid();) {
    const bool on_state = it->DependsOnlyOn(kState, false);
    if (!on_state && !it->DependsOnlyOn(kType, false)) {
      ++it;
      continue;
    }
    // Filtering here makes the first candidate list agree with the requirement before its observer
    // takes over.
    it->FilterContexts(&no_local, side.candidates);
    (on_state ? side.state_requirements : side.type_requirements).push_back(*it);
    it = side.requirements.erase(it);
    Observe(on_state, is_source);
  }
  // One removal observer serves both sides, so the second side to be set up does not register
  // another.
  if (removal_observer == nullptr) {
    removal_observer = &VariableStore::AddRemovalObserver(&AssignAction::OnStoreRemoved);
    removal_observer->context.pointers.insert(kThis, this);
  }
}

void AssignAction::Observe(bool state_not_type, bool is_source) {
  VariableStoreObserver& record = state_not_type ? VariableStore::AddStateObserver(&AssignAction::OnStoreChanged)
                                                 : VariableStore::AddTypeObserver(&AssignAction::OnStoreChanged);
  // The observer callbacks are static functions and get the action, the kind of change and the
  // side from this context.
  record.context.pointers.insert(kThis, this);
  record.context.flags.insert(kStateNotType, state_not_type);
  record.context.flags.insert(kSourceNotDestination, is_source);
  observers.push_back(&record);
}

// --- observers -------------------------------------------------------------------------

void AssignAction::OnStoreChanged(VariableStore* store, VariableStoreObserver* record) {
  void* const* action = record->context.pointers.find(kThis);
  const bool* state_not_type = record->context.flags.find(kStateNotType);
  const bool* is_source = record->context.flags.find(kSourceNotDestination);
  if (action == nullptr || state_not_type == nullptr || is_source == nullptr) return;
  static_cast<AssignAction*>(*action)->UpdateCandidate(store, *state_not_type, *is_source);
}

void AssignAction::UpdateCandidate(VariableStore* store, bool state_not_type, bool is_source) {
  Side& side = is_source ? source : destination;
  if (side.candidates.contains(store)) {
    // A store already listed passed both groups before, so only the group that changed is tested
    // again.
    if (!passes(store, state_not_type ? side.state_requirements : side.type_requirements))
      remove_store(side.candidates, store);
    return;
  }
  // A store outside the list may have failed either group, so both are tested. One with a matching
  // new type but a failing state stays out.
  if (passes(store, side.state_requirements) && passes(store, side.type_requirements))
    side.candidates.push_back(store);
}

void AssignAction::OnStoreRemoved(VariableStore* store, VariableStoreObserver* record) {
  void* const* action = record->context.pointers.find(kThis);
  if (action == nullptr) return;
  AssignAction& self = *static_cast<AssignAction*>(*action);
  // The lists hold plain pointers, so a removed store must leave both sides before a later run
  // could use it.
  remove_store(self.source.candidates, store);
  remove_store(self.destination.candidates, store);
}

// --- running ----------------------------------------------------------------------------

void AssignAction::AddValue(list<str>& values, const str& value) const {
  if (value_match.empty()) {
    values.push_back(value);
    return;
  }
  list<str> captures;
  // A value that does not match is dropped, so there can be fewer values than sources.
  if (regex_match(value, value_match, false, captures)) values.push_back(substitute_captures(value_replace, captures));
}

bool AssignAction::CollectValues(VariableStore& local, list<str>& values, bool& iterate) const {
  iterate = false;
  // A fixed value is taken as it stands; value_match and value_replace are not applied to it.
  if (source_kind == AssignSourceKind::Value) {
    values.push_back(source.text);
    return true;
  }
  // Filters a copy, so the requirements of this run do not shrink the candidate list that the
  // observers maintain.
  list<VariableStore*> stores = source.local_only != 0 ? list<VariableStore*>(&local) : source.candidates;
  filter_all(source.requirements, &local, stores);
  if (stores.empty()) {
    log_line(LOG_WARN, "assign-action will not do anything, since it hasn't found a source-context\n");
    return false;
  }
  // Only the first store decides whether the source is an array. If it is, the elements become the
  // values and the other stores are ignored.
  if (stores.front()->HasArray(source.text)) {
    iterate = true;
    if (stores.count() > 1)
      log_line(LOG_WARN,
               "assign-action has found multiple source-contexts but is asked to iterate over an array -> this is "
               "invalid, will use first found context\n");
    for (const str& element : stores.front()->GetArray(source.text)) AddValue(values, element);
    return true;
  }
  for (VariableStore* store : stores)
    AddValue(values, source_kind == AssignSourceKind::Variable ? store->GetVariable(source.text) : store->GetState());
  return true;
}

void AssignAction::Run(VariableStore& local) {
  if (source_kind == AssignSourceKind::None) {
    log_line(LOG_WARN, "assign-action will not do anything, source-type is invalid\n");
    return;
  }
  if (destination_kind == AssignDestinationKind::None) {
    log_line(LOG_WARN, "assign-action will not do anything, destination-type is invalid\n");
    return;
  }
  list<str> values;
  bool iterate = false;
  if (!CollectValues(local, values, iterate)) return;
  // This is a copy as well. Assign() removes stores from it, and observers may change the
  // candidates meanwhile without disturbing the loop.
  list<VariableStore*> destinations = destination.local_only != 0 ? list<VariableStore*>(&local)
                                                                  : destination.candidates;
  filter_all(destination.requirements, &local, destinations);
  if (destinations.empty()) {
    log_line(LOG_NOTICE, "assign-action will not do anything, since it hasn't found a destination-context\n");
    return;
  }
  Assign(local, values, iterate, destinations);
  // Empties the index so that the last one does not linger in the local store after the run.
  local.SetVariable(kIndex, str());
}

void AssignAction::Assign(VariableStore& local, const list<str>& values, bool iterate,
                          list<VariableStore*>& destinations) {
  // One plain value goes to all destinations, several go one to each. "x" with three destinations
  // fills all three; "a" and "b" fill the first two and leave the third.
  const bool several = values.count() >= 2;
  auto value = values.begin();
  int n = 0;
  // The limit also ends a run that makes no progress: a single plain value whose index
  // requirements match no destination skips on every pass, using up neither value nor destination.
  for (int i = 0; i < kMaxAssignments && value.valid() && !destinations.empty(); ++i) {
    if (iterate) local.SetVariable(kIndex, str(n, 0));
    VariableStore* target = destinations.front();
    bool skip = false;
    if (!destination_index_requirements.empty()) {
      // Filters a copy, since a store that does not fit this index may fit a later one.
      list<VariableStore*> chosen = destinations;
      filter_all(destination_index_requirements, &local, chosen);
      if (chosen.empty()) {
        log_line(LOG_DEBUG0,
                 "assign-action skips an assignment, since requirement using local.index returned no destination\n");
        skip = true;
      } else {
        target = chosen.front();
      }
    }
    if (!skip) {
      if (destination_kind == AssignDestinationKind::State) target->SetState(*value);
      else target->SetVariable(destination.text, *value);
      // A store receives at most one value per run. With three array elements and two destinations
      // the third element is not assigned.
      remove_store(destinations, target);
    }
    if (iterate) {
      // The index and element advance after a skip too, so they stay in step: element 2 is always
      // tried with index 2.
      ++n;
      ++value;
    } else if (several) {
      ++value;
    }
  }
}

// --- XML form ----------------------------------------------------------------------------

bool AssignAction::IsComplete() const {
  if (destination.text.empty()) return false;
  // An empty text is allowed for a fixed value, which lets an action clear a variable.
  if (source.text.empty() && source_kind != AssignSourceKind::Value) return false;
  if (source_kind == AssignSourceKind::None) return false;
  return destination_kind == AssignDestinationKind::State || destination_kind == AssignDestinationKind::Variable;
}

xml_tree AssignAction::ToXml() const {
  // The empty tree also makes a copy of an incomplete action come out empty.
  if (!IsComplete()) return xml_tree();
  xml_tree src(str("source"), str());
  if (source_kind == AssignSourceKind::Value) {
    src.SetAttribute(str("value"), source.text);
  } else {
    src.SetAttribute(str("context"), str(source.local_only != 0 ? "local" : "all"));
    src.SetAttribute(str("id"), source.text);
    if (!value_match.empty()) src.SetAttribute(str("value_match"), value_match);
    if (!value_replace.empty()) src.SetAttribute(str("value_replace"), value_replace);
    int number = 1;
    // Loading may have split the requirements into three lists. All are written back under the
    // same attribute prefix, and LoadSide() sorts them again.
    write_requirements(src, source.type_requirements, number);
    write_requirements(src, source.state_requirements, number);
    write_requirements(src, source.requirements, number);
  }
  xml_tree dst(str("destination"), str());
  dst.SetAttribute(str("context"), str(destination.local_only != 0 ? "local" : "all"));
  dst.SetAttribute(str("id"), destination.text);
  // Counting starts again at 1, since attribute names need to differ only within one element.
  int number = 1;
  write_requirements(dst, destination.type_requirements, number);
  write_requirements(dst, destination.state_requirements, number);
  write_requirements(dst, destination.requirements, number);
  write_requirements(dst, destination_index_requirements, number);
  // A nameless parent that just holds the two elements; operator= loads its children one by one.
  xml_tree fragment{str(), str()};
  fragment.AddChild(src);
  fragment.AddChild(dst);
  return fragment;
}
