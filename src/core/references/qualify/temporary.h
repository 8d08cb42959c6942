// The temporary tables of a script: the names a statement creates as
// temporary, from that statement until one drops them.
#ifndef SQLTABLES_CORE_REFERENCES_QUALIFY_TEMPORARY_H
#define SQLTABLES_CORE_REFERENCES_QUALIFY_TEMPORARY_H

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "references/qualify/dialects.h"
#include "references/references.h"

namespace sqltables::qualify {

enum class Temporary : std::uint8_t {
  kNone,
  kLocal,     // CREATE TEMP TABLE, SELECT ... INTO TEMP
  kGlobal,    // CREATE GLOBAL TEMPORARY VIEW (Spark's global_temp)
  kDeclared,  // DECLARE GLOBAL TEMPORARY TABLE (Db2's SESSION)
  kExplicit,  // written in the temporary schema: pg_temp.t, temp.t
};

class TemporaryTables {
 public:
  explicit TemporaryTables(const DialectRules& rules) : rules_(rules) {}

  // Reads what a statement creates as temporary, from its first words;
  // then CreatedBy tells, for each of its references in their order,
  // whether it is that table (kNone for every other).
  void BeginStatement(std::string_view script, const StatementInfo& info);
  Temporary CreatedBy(std::string_view script, const Reference& ref);

  // A name created as temporary, by its folded one part, from now on.
  void Add(std::string_view key, Temporary how) { names_[std::string(key)] = how; }
  // What `key` names: kNone for a name no statement made temporary.
  Temporary Find(std::string_view key) const;
  bool Empty() const { return names_.empty(); }
  // A name that DROP dropped, from the next statement on.
  void DropAfterStatement(std::string_view key) { dropped_.emplace_back(key); }
  void EndStatement();

 private:
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const {
      return std::hash<std::string_view>()(s);
    }
  };
  Temporary HeadCreates(std::string_view script, const StatementInfo& info,
                        std::size_t& name_offset) const;

  const DialectRules& rules_;
  // The statement's: a CREATE or DECLARE's one name, at name_offset_, not
  // yet met (`how_` kNone once it was); or any SELECT ... INTO TEMP.
  bool creates_ = false;
  Temporary how_ = Temporary::kNone;
  std::size_t name_offset_ = 0;
  std::unordered_map<std::string, Temporary, Hash, std::equal_to<>> names_;
  std::vector<std::string> dropped_;
};

}  // namespace sqltables::qualify

#endif  // SQLTABLES_CORE_REFERENCES_QUALIFY_TEMPORARY_H
