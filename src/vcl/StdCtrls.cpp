#include "StdCtrls.h"

#include <QKeyEvent>
#include <QTextDocument>

namespace vcl {

TMemo::TMemo(QWidget* parent) : QPlainTextEdit(parent) {}

std::string TMemo::Text() const {
  // toRawText keeps a no-break space, which toPlainText turns into a blank.
  const QByteArray utf8 = document()->toRawText().toUtf8();
  std::string text;
  text.reserve(static_cast<std::size_t>(utf8.size()) + 64);
  const char* p = utf8.constData();
  const char* const end = p + utf8.size();
  while (p < end) {
    const char c = *p++;
    if (c == '\r') {
      if (p < end && *p == '\n') ++p;
      text += "\r\n";
    } else if (c == '\n') {
      text += "\r\n";
    } else if (c == '\xE2' && end - p >= 2 && p[0] == '\x80' &&
               (p[1] == '\xA8' || p[1] == '\xA9')) {
      // U+2028 and U+2029, the line and paragraph separators.
      p += 2;
      text += "\r\n";
    } else {
      text += c;
    }
  }
  return text;
}

void TMemo::SetText(std::string_view text) {
  if (Text() == text) return;
  QString content =
      QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  content.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  setPlainText(content);
}

TButton::TButton(QWidget* parent) : QPushButton(parent) {
  connect(this, &QPushButton::clicked, this, [this] { emit OnClick(this); });
}

void TButton::keyPressEvent(QKeyEvent* event) {
  const bool enter =
      (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
      (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
  if (!enter) {
    QPushButton::keyPressEvent(event);
    return;
  }
  // One click a press: a held key would otherwise repeat the command, and
  // close each message box it opens as soon as it shows.
  if (!event->isAutoRepeat()) click();
  event->accept();
}

TLabel::TLabel(QWidget* parent) : QLabel(parent) {}

}  // namespace vcl
