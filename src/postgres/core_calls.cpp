#include "core_calls.h"

#include <new>
#include <string>
#include <string_view>

#include "uGetTables.h"

struct SqlTablesText {
  std::string bytes;
};

extern "C" SqlTablesText* sqltables_get_tables(const char* sql, size_t size) {
  try {
    auto* text = new SqlTablesText;
    try {
      sqltables::GetTables(std::string_view(sql, size), 0, text->bytes);
    } catch (...) {
      delete text;
      throw;
    }
    return text;
  } catch (...) {
    return nullptr;
  }
}

extern "C" void sqltables_text_bytes(const SqlTablesText* text, const char** data,
                                     size_t* size) {
  *data = text->bytes.data();
  *size = text->bytes.size();
}

extern "C" void sqltables_free_text(void* text) {
  delete static_cast<SqlTablesText*>(text);
}
