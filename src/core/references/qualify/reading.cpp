// FindQualifiedReferences: references qualified as a reading hands them
// out, with no list of the script's statements held for the qualifier.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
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
    if (late || std::find(large_.begin(), large_.end(), index) != large_.end()) {
      kept_.push_back({index, info});
    }
  }
  std::uint32_t Noted() const { return noted_; }
  // The statement `index`, when it is one of them; asked in rising order.
  const StatementInfo* Find(std::uint32_t index) {
    while (next_ < kept_.size() && kept_[next_].first < index) ++next_;
    if (next_ < kept_.size() && kept_[next_].first == index) return &kept_[next_].second;
    return nullptr;
  }

 private:
  std::vector<std::pair<std::uint32_t, StatementInfo>> kept_;
  std::vector<std::uint32_t> large_;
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
// those after it, so that they go out in their order.
class ReferenceReading : public ReferenceSink {
 public:
  ReferenceReading(std::string_view script, const NameOptions& options, QualifiedSink& sink,
                   EarlyStatements& early)
      : qualifier_(script, options), sink_(sink), early_(early) {}

  void References(const Reference* refs, std::size_t count) override {
    for (std::size_t i = 0; i < count; ++i) {
      if (first_held_ == held_.size() && Told(refs[i].statement)) {
        Emit(refs[i]);
      } else {
        held_.push_back(refs[i]);
      }
    }
    Drain();
  }
  void Statement(const StatementInfo& info, const CteName*) override {
    // A large statement may have been told already.
    if (seen_++ > told_) Tell(info);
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
    for (; first_held_ < held_.size(); ++first_held_) Emit(held_[first_held_]);
    held_.clear();
    first_held_ = 0;
  }

 private:
  // Whether the qualifier has been told `statement`, telling it the
  // statements up to it that the first reading kept.
  bool Told(std::uint32_t statement) {
    while (told_ < statement) {
      const StatementInfo* info = early_.Find(static_cast<std::uint32_t>(told_ + 1));
      if (info == nullptr) return false;
      Tell(*info);
    }
    return true;
  }
  void Tell(const StatementInfo& info) {
    qualifier_.Statement(info);
    ++told_;
  }
  void Drain() {
    while (first_held_ < held_.size() && Told(held_[first_held_].statement)) {
      Emit(held_[first_held_++]);
    }
    if (first_held_ == held_.size()) {
      held_.clear();
      first_held_ = 0;
    }
  }
  void Emit(const Reference& r) {
    if (r.kind != RefKind::kTable) {
      sink_.QualifiedReference(r, nullptr);
    } else {
      sink_.QualifiedReference(r, &qualifier_.Qualify(r));
    }
  }

  NameQualifier qualifier_;
  QualifiedSink& sink_;
  EarlyStatements& early_;
  std::vector<Reference> held_;
  std::size_t first_held_ = 0;
  std::int64_t told_ = -1;  // the last statement the qualifier was told
  std::int64_t seen_ = 0;   // statements handed out
  std::int64_t limit_ = -1;  // statements the first reading stopped after
};

}  // namespace

void FindQualifiedReferences(std::string_view script, const NameOptions& options,
                             QualifiedSink& sink) {
  EarlyStatements early;
  StatementReading statements(script, options, sink, early);
  FindReferences(script, statements);
  ReferenceReading references(script, options, sink, early);
  if (statements.Stopped()) {
    if (early.Noted() == 0) return;
    references.StopAfter(early.Noted());
  }
  FindReferences(script, references);
  references.Finish();
}

}  // namespace sqltables
