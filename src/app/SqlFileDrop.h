// A statement file dropped onto a box loads into it.
#ifndef SQLTABLES_APP_SQLFILEDROP_H
#define SQLTABLES_APP_SQLFILEDROP_H

#include <QtGlobal>

class QPlainTextEdit;

// Files larger than this are not taken: the box would take minutes to lay
// them out.
inline constexpr qint64 kMaxDroppedFileBytes = 16 * 1024 * 1024;

// From now on, one local file whose name ends in ".sql" (in any case)
// dropped onto `box` replaces the box's text: read as UTF-8, a leading byte
// order mark dropped, every line break (LF, CR LF, a lone CR) a line break of
// the box, and CR LF where the box's text is read. Undo takes the drop back.
// Other drops keep their usual effect.
void LoadDroppedSqlFiles(QPlainTextEdit* box);

#endif  // SQLTABLES_APP_SQLFILEDROP_H
