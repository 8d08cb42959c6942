#include "StdCtrls.h"

#include <QTextDocument>

namespace vcl {

namespace {

// Line breaks as QTextDocument and pasted text may hold them.
constexpr char16_t kParagraphSeparator = u'\u2029';
constexpr char16_t kLineSeparator = u'\u2028';

}  // namespace

TMemo::TMemo(QWidget* parent) : QPlainTextEdit(parent) {}

std::string TMemo::Text() const {
  // toRawText keeps a no-break space, which toPlainText turns into a blank.
  QString text = document()->toRawText();
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  text.replace(QChar(kParagraphSeparator), QLatin1Char('\n'));
  text.replace(QChar(kLineSeparator), QLatin1Char('\n'));
  text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
  return text.toStdString();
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

TLabel::TLabel(QWidget* parent) : QLabel(parent) {}

}  // namespace vcl
