#pragma once
// AssignAction: the "assign" key action. It reads a literal value, a state
// or a variable (or array) from source stores, optionally rewrites each
// value with a regular expression, and writes it as the state or a
// variable of destination stores. Each side is either the running key's
// own store (the local store) or every registered store filtered by the
// side's requirements ("context='all'").
//
// Requirements that depend only on a candidate's state or type are applied
// when a store changes instead of at every run: the action keeps a list of
// candidates per side and observes the stores' state and type changes to
// keep it current. It also observes the stores' removal, so no candidate
// outlives its store. The action owns its requirements and registrations;
// the candidates are stores it does not own.
//
// XML form (the children of an "assign" element):
//   <source value="on"/>  or  <source id="state|name" context="all"
//       value_match="^(.)$" value_replace="x$1" require="${type}==blf"/>
//   <destination id="led" context="all" require1="..." require2="..."/>

#include "core/list.h"
#include "core/str.h"
#include "fkeys/requirement.h"

class VariableStore;
class xml_tree;
struct VariableStoreObserver;

enum class AssignSourceKind : int { Value = 0, State = 1, Variable = 2, None = 3 };
enum class AssignDestinationKind : int { State = 1, Variable = 2, None = 3 };

class AssignAction {
 public:
  AssignAction() = default;
  // The copy is rebuilt from the other's XML form: same texts and
  // requirements, candidates of its own and registrations of its own.
  AssignAction(const AssignAction& other);
  AssignAction& operator=(const AssignAction& other);
  ~AssignAction() { Clear(); }

  // Reads one child of an "assign" element: "source" (no prefix, no case)
  // describes the source, any other name the destination.
  void LoadElement(const xml_tree& element);
  // Performs the assignment with `local` as the local store. Failures are
  // logged; nothing is returned.
  void Run(VariableStore& local);
  // A nameless fragment with a "source" and a "destination" element; an
  // invalid tree when the action is incomplete.
  xml_tree ToXml() const;
  // Unregisters every observer and empties the action.
  void Clear();

  // The observer callbacks (state or type change, removal of a store).
  static void OnStoreChanged(VariableStore* store, VariableStoreObserver* record);
  static void OnStoreRemoved(VariableStore* store, VariableStoreObserver* record);

 private:
  struct Side {
    str text;                              // literal value, "state" or a name
    list<Requirement> requirements;        // evaluated at every run
    list<Requirement> state_requirements;  // on the candidate's state only
    list<Requirement> type_requirements;   // on the candidate's type only
    int local_only = 0;
    list<VariableStore*> candidates;       // for context "all"
  };

  bool IsComplete() const;
  void LoadSide(const xml_tree& element, bool is_source);
  // Splits off the state- and type-only requirements of a side with
  // context "all" and fills its candidates.
  void SetupCandidates(Side& side, bool is_source);
  void Observe(bool state_not_type, bool is_source);
  void UpdateCandidate(VariableStore* store, bool state_not_type, bool is_source);
  // The values of a run; false (logged) when no source store is found.
  bool CollectValues(VariableStore& local, list<str>& values, bool& iterate) const;
  void AddValue(list<str>& values, const str& value) const;
  void Assign(VariableStore& local, const list<str>& values, bool iterate, list<VariableStore*>& destinations);

  AssignSourceKind source_kind = AssignSourceKind::None;
  AssignDestinationKind destination_kind = AssignDestinationKind::None;
  Side source;
  Side destination;
  str value_match;
  str value_replace;
  list<Requirement> destination_index_requirements;
  list<VariableStoreObserver*> observers;
  VariableStoreObserver* removal_observer = nullptr;
};
