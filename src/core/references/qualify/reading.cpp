// FindQualifiedReferences: references qualified as a reading hands them
// out, with no list of the script's statements held for the qualifier.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "references/qualified_names.h"
#include "references/references.h"

namespace sqltables {
namespace {

// The statements whose references come before their end in numbers no
// reading should hold back: noted in the first reading, kept from it.
class LargeStatements {
 public:
  static constexpr std::size_t kHeldBack = 4096;

  void Note(const Reference& r) {
    if (r.statement != counted_) {
      counted_ = r.statement;
      count_ = 0;
    }
    if (++count_ == kHeldBack) large_.push_back({r.statement, {}});
  }
  void Note(const StatementInfo& info) {
    const std::uint32_t index = noted_++;
    if (!large_.empty() && large_.back().first == index) large_.back().second = info;
  }
  // The statement `index`, when it is one of them; asked in rising order.
  const StatementInfo* Find(std::uint32_t index) {
    while (next_ < large_.size() && large_[next_].first < index) ++next_;
    if (next_ < large_.size() && large_[next_].first == index) return &large_[next_].second;
    return nullptr;
  }

 private:
  std::vector<std::pair<std::uint32_t, StatementInfo>> large_;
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
                   LargeStatements& large)
      : session_(script, options), sink_(sink), large_(large) {}

  void References(const Reference* refs, std::size_t count) override {
    for (std::size_t i = 0; i < count; ++i) large_.Note(refs[i]);
  }
  void Statement(const StatementInfo& info, const CteName* ctes) override {
    large_.Note(info);
    session_.Statement(info);
    std::string_view database, schema;
    const bool has_database = session_.Database(database);
    const bool has_schema = session_.Schema(schema);
    sink_.Statement(info, ctes, has_database ? &database : nullptr,
                    has_schema ? &schema : nullptr);
  }
  void Diagnostics(const Diagnostic*, std::size_t) override {}
  bool KeepGoing() override { return sink_.KeepGoing(); }

 private:
  NameQualifier session_;
  QualifiedSink& sink_;
  LargeStatements& large_;
};

// The second reading: the qualifier told each statement as it is handed
// out; a reference of a statement not told yet waits for it, and so do
// those after it, so that they go out in their order.
class ReferenceReading : public ReferenceSink {
 public:
  ReferenceReading(std::string_view script, const NameOptions& options, QualifiedSink& sink,
                   LargeStatements& large)
      : qualifier_(script, options), sink_(sink), large_(large) {}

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
  bool KeepGoing() override { return sink_.KeepGoing(); }

  // What is still held when the reading ends (it stopped early, or a
  // reference named a statement past the last).
  void Finish() {
    for (; first_held_ < held_.size(); ++first_held_) Emit(held_[first_held_]);
    held_.clear();
    first_held_ = 0;
  }

 private:
  bool Told(std::uint32_t statement) {
    if (statement <= told_) return true;
    if (statement != told_ + 1) return false;
    const StatementInfo* info = large_.Find(statement);
    if (info == nullptr) return false;
    Tell(*info);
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
  LargeStatements& large_;
  std::vector<Reference> held_;
  std::size_t first_held_ = 0;
  std::int64_t told_ = -1;  // the last statement the qualifier was told
  std::int64_t seen_ = 0;   // statements handed out
};

}  // namespace

void FindQualifiedReferences(std::string_view script, const NameOptions& options,
                             QualifiedSink& sink) {
  LargeStatements large;
  {
    StatementReading statements(script, options, sink, large);
    FindReferences(script, statements);
  }
  if (!sink.KeepGoing()) return;
  ReferenceReading references(script, options, sink, large);
  FindReferences(script, references);
  references.Finish();
}

}  // namespace sqltables
