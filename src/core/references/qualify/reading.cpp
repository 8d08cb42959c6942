// FindQualifiedReferences: references qualified as a reading hands them
// out, with no list of the script's statements held for the qualifier.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "references/qualified_names.h"
#include "references/references.h"

namespace sqltables {
namespace {

// The statements the second reading must know before the library hands
// them out: noted in the first reading, kept from it. One of more than
// kHeldBack references, whose references come before its end in numbers
// no reading should hold back; and one handed out after references of
// later statements, as a routine's definition is after the statements of
// its BEGIN ... END block, and those statements after it.
class EarlyStatements {
 public:
  static constexpr std::size_t kHeldBack = 4096;

  void Note(const Reference& r) {
    const std::uint64_t index = references_++;
    // A reference of a statement after those of a later one (the rest of
    // an UNLOAD after the statements of its string): its statement's last
    // such reference, which the second reading qualifies before it tells
    // the qualifier any later statement, as QualifyNames does.
    if (latest_ != UINT32_MAX && r.statement < latest_) late_[r.statement] = index;
    if (latest_ == UINT32_MAX || r.statement > latest_) latest_ = r.statement;
    if (r.statement != counted_) {
      counted_ = r.statement;
      count_ = 0;
    }
    if (++count_ == kHeldBack) large_.push_back(r.statement);
  }
  void Note(const StatementInfo& info) {
    const std::uint32_t index = noted_++;
    const bool late = latest_ != UINT32_MAX && latest_ > index;
    // The large ones are noted in the order of their statements, as the
    // statements are: one look at the next, not a search of them all.
    while (next_large_ < large_.size() && large_[next_large_] < index) ++next_large_;
    const bool large = next_large_ < large_.size() && large_[next_large_] == index;
    if (late || large) {
      kept_.push_back({index, info});
    }
  }
  std::uint32_t Noted() const { return noted_; }
  // The index of the statement's last reference that comes late, or -1.
  std::int64_t LastLate(std::uint32_t statement) const {
    if (late_.empty()) return -1;
    const auto it = late_.find(statement);
    return it == late_.end() ? -1 : static_cast<std::int64_t>(it->second);
  }
  // The statement `index`, when it is one of them; asked in rising order.
  const StatementInfo* Find(std::uint32_t index) {
    while (next_ < kept_.size() && kept_[next_].first < index) ++next_;
    if (next_ < kept_.size() && kept_[next_].first == index) return &kept_[next_].second;
    return nullptr;
  }

 private:
  std::vector<std::pair<std::uint32_t, StatementInfo>> kept_;
  std::vector<std::uint32_t> large_;
  std::size_t next_large_ = 0;
  std::unordered_map<std::uint32_t, std::uint64_t> late_;
  std::uint64_t references_ = 0;
  std::uint32_t latest_ = UINT32_MAX;  // the latest statement of a reference
  std::uint32_t counted_ = UINT32_MAX;
  std::size_t count_ = 0;
  std::uint32_t noted_ = 0;
  std::size_t next_ = 0;
};

// The first reading: each statement told with the defaults in force at
// it, and the large ones noted.
class StatementReading : public ReferenceSink {
 public:
  StatementReading(std::string_view script, const NameOptions& options, QualifiedSink& sink,
                   EarlyStatements& early)
      : session_(script, options), sink_(sink), early_(early) {}

  void References(const Reference* refs, std::size_t count) override {
    for (std::size_t i = 0; i < count; ++i) early_.Note(refs[i]);
  }
  void Statement(const StatementInfo& info, const CteName* ctes) override {
    early_.Note(info);
    session_.Statement(info);
    std::string_view database, schema;
    const bool has_database = session_.Database(database);
    const bool has_schema = session_.Schema(schema);
    sink_.Statement(info, ctes, has_database ? &database : nullptr,
                    has_schema ? &schema : nullptr);
  }
  void Diagnostics(const Diagnostic*, std::size_t) override {}
  bool KeepGoing() override {
    stopped_ = stopped_ || !sink_.KeepGoing();
    return !stopped_;
  }
  bool Stopped() const { return stopped_; }

 private:
  bool stopped_ = false;
  NameQualifier session_;
  QualifiedSink& sink_;
  EarlyStatements& early_;
};

// The second reading: the qualifier told each statement as it is handed
// out; a reference of a statement not told yet waits for it, and so do
// those after it, so that they go out in their order. A late reference
// (EarlyStatements) is qualified as it comes, ahead of the references
// waiting before it, and no later statement is told until its statement's
// last one has come.
class ReferenceReading : public ReferenceSink {
 public:
  // `parts`, when given, is `sink` taking long names part by part.
  ReferenceReading(std::string_view script, const NameOptions& options, QualifiedSink& sink,
                   QualifiedPartsSink* parts, EarlyStatements& early)
      : options_(options), qualifier_(script, options), sink_(sink), parts_(parts),
        early_(early) {}

  void References(const Reference* refs, std::size_t count) override {
    for (std::size_t i = 0; i < count; ++i) {
      const Reference& r = refs[i];
      const std::uint64_t index = index_++;
      if (first_held_ == held_.size() && Told(r.statement)) {
        Emit(r, index);
      } else if (r.statement <= told_) {
        // Late: qualified now, handed out in its place.
        Held& h = held_.emplace_back(Held{r, index, true, r.kind == RefKind::kTable});
        if (h.has_names) h.names = QualifyOrNot(r, h.is_long);
        Qualified(r, index);
      } else {
        held_.push_back(Held{r, index, false, false});
      }
    }
    Drain();
  }
  void Statement(const StatementInfo& info, const CteName*) override {
    const std::int64_t index = seen_++;
    // A statement told early, from the first reading, is not told again.
    if (index > told_) handed_.push_back({index, info});
    TellHanded();
    Drain();
  }
  void Diagnostics(const Diagnostic*, std::size_t) override {}
  // A first reading that stopped ends this one at the same statement,
  // unasked; else the sink is asked again (a cancel may come meanwhile).
  bool KeepGoing() override { return limit_ < 0 ? sink_.KeepGoing() : seen_ < limit_; }
  void StopAfter(std::int64_t statements) { limit_ = statements; }

  // What is still held when the reading ends (it stopped early, or a
  // reference named a statement past the last).
  void Finish() {
    for (; first_held_ < held_.size(); ++first_held_) Hand(held_[first_held_]);
    held_.clear();
    first_held_ = 0;
  }

 private:
  struct Held {
    Reference ref;
    std::uint64_t index = 0;
    bool ready = false;      // qualified as it came
    bool has_names = false;  // a table's, with its names
    bool is_long = false;    // its names made by LongQualifiedName
    QualifiedNames names = {};
  };

  // Qualify(r), unless the sink takes `r`'s name part by part.
  const QualifiedNames& QualifyOrNot(const Reference& r, bool& is_long) {
    is_long = false;
    if (parts_ == nullptr) return qualifier_.Qualify(r);
    return qualifier_.QualifyUnlessLong(r, is_long);
  }
  void Hand(const Reference& r, const QualifiedNames& names, bool is_long) {
    if (is_long) {
      parts_->LongQualifiedReference(r, LongQualifiedName(r, options_, names.names[0].temporary));
    } else {
      sink_.QualifiedReference(r, &names);
    }
  }

  // Whether the qualifier has been told `statement`, telling it the
  // statements up to it: handed out already, or kept by the first reading;
  // none while a told statement's late references are still to come.
  bool Told(std::uint32_t statement) {
    while (told_ < statement) {
      if (open_late_ > 0) return false;
      while (!handed_.empty() && handed_.front().first <= told_) handed_.pop_front();
      const std::uint32_t next = static_cast<std::uint32_t>(told_ + 1);
      if (!handed_.empty() && handed_.front().first == next) {
        Tell(handed_.front().second);
        handed_.pop_front();
        continue;
      }
      const StatementInfo* info = early_.Find(next);
      if (info == nullptr) return false;
      Tell(*info);
    }
    return true;
  }
  // Tells the statements handed out, in order, while nothing blocks.
  void TellHanded() {
    while (open_late_ == 0 && !handed_.empty()) {
      if (handed_.front().first == told_ + 1) Tell(handed_.front().second);
      if (handed_.front().first > told_) break;
      handed_.pop_front();
    }
  }
  void Tell(const StatementInfo& info) {
    qualifier_.Statement(info);
    ++told_;
    if (early_.LastLate(static_cast<std::uint32_t>(told_)) >= 0) ++open_late_;
  }
  // Reference `index` of `r`'s statement is qualified.
  void Qualified(const Reference& r, std::uint64_t index) {
    if (open_late_ > 0 && early_.LastLate(r.statement) == static_cast<std::int64_t>(index)) {
      --open_late_;
    }
  }
  void Drain() {
    while (first_held_ < held_.size()) {
      Held& h = held_[first_held_];
      if (!h.ready && !Told(h.ref.statement)) break;
      Hand(h);
      ++first_held_;
    }
    if (first_held_ == held_.size()) {
      held_.clear();
      first_held_ = 0;
    }
  }
  void Hand(Held& h) {
    if (!h.ready) {
      Emit(h.ref, h.index);
    } else if (!h.has_names) {
      sink_.QualifiedReference(h.ref, nullptr);
    } else {
      Hand(h.ref, h.names, h.is_long);
    }
  }
  void Emit(const Reference& r, std::uint64_t index) {
    if (r.kind != RefKind::kTable) {
      sink_.QualifiedReference(r, nullptr);
    } else {
      bool is_long = false;
      const QualifiedNames& names = QualifyOrNot(r, is_long);
      Hand(r, names, is_long);
    }
    Qualified(r, index);
  }

  const NameOptions& options_;
  NameQualifier qualifier_;
  QualifiedSink& sink_;
  QualifiedPartsSink* parts_;
  EarlyStatements& early_;
  std::vector<Held> held_;
  std::size_t first_held_ = 0;
  std::deque<std::pair<std::int64_t, StatementInfo>> handed_;  // not told yet
  std::uint64_t index_ = 0;  // references come so far
  std::int64_t told_ = -1;   // the last statement the qualifier was told
  std::int64_t seen_ = 0;    // statements handed out
  std::int64_t limit_ = -1;  // statements the first reading stopped after
  int open_late_ = 0;        // told statements whose late references are to come
};

void Find(std::string_view script, const NameOptions& options, QualifiedSink& sink,
          QualifiedPartsSink* parts) {
  EarlyStatements early;
  StatementReading statements(script, options, sink, early);
  FindReferences(script, statements);
  ReferenceReading references(script, options, sink, parts, early);
  if (statements.Stopped()) {
    if (early.Noted() == 0) return;
    references.StopAfter(early.Noted());
  }
  FindReferences(script, references);
  references.Finish();
}

}  // namespace

void FindQualifiedReferences(std::string_view script, const NameOptions& options,
                             QualifiedSink& sink) {
  Find(script, options, sink, nullptr);
}

void FindQualifiedReferences(std::string_view script, const NameOptions& options,
                             QualifiedPartsSink& sink) {
  Find(script, options, sink, &sink);
}

}  // namespace sqltables
