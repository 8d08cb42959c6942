#include "SqlFileDrop.h"

#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QUrl>

namespace {

// The file a drop carries when it is one statement file, else "".
QString StatementFile(const QMimeData* data) {
  if (!data || !data->hasUrls() || data->urls().size() != 1) return {};
  const QUrl url = data->urls().front();
  if (!url.isLocalFile()) return {};
  const QFileInfo file(url.toLocalFile());
  if (file.suffix().compare(QStringLiteral("sql"), Qt::CaseInsensitive) != 0 ||
      !file.isFile() || file.size() > kMaxDroppedFileBytes) {
    return {};
  }
  return file.filePath();
}

// The file's text with "\n" for every line break, as a box takes it.
bool ReadStatement(const QString& path, QString& text) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return false;
  text = QString::fromUtf8(file.readAll());
  if (text.startsWith(QChar::ByteOrderMark)) text.remove(0, 1);
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return true;
}

// Replaces the box's text as one step of its undo history.
void ReplaceText(QPlainTextEdit* box, const QString& text) {
  QTextCursor cursor(box->document());
  cursor.beginEditBlock();
  cursor.select(QTextCursor::Document);
  cursor.insertText(text);
  cursor.endEditBlock();
  cursor.movePosition(QTextCursor::Start);
  box->setTextCursor(cursor);
}

// Watches the box's viewport, where drags arrive.
class SqlFileDropFilter : public QObject {
 public:
  explicit SqlFileDropFilter(QPlainTextEdit* box) : QObject(box), box_(box) {}

  bool eventFilter(QObject* /*watched*/, QEvent* event) override {
    switch (event->type()) {
      case QEvent::DragEnter:
      case QEvent::DragMove:
      case QEvent::Drop:
        break;
      default:
        return false;
    }
    auto* drop = static_cast<QDropEvent*>(event);
    const QString path = StatementFile(drop->mimeData());
    // A move would let the source delete the file.
    if (path.isEmpty() || !(drop->possibleActions() & Qt::CopyAction)) return false;
    drop->setDropAction(Qt::CopyAction);
    if (event->type() == QEvent::Drop) {
      QString text;
      if (!ReadStatement(path, text)) {
        drop->ignore();
        return true;
      }
      ReplaceText(box_, text);
    }
    drop->accept();
    return true;
  }

 private:
  QPlainTextEdit* box_;
};

}  // namespace

void LoadDroppedSqlFiles(QPlainTextEdit* box) {
  box->setAcceptDrops(true);
  box->viewport()->installEventFilter(new SqlFileDropFilter(box));
}
