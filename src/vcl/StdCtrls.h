// The standard controls: multi-line box, push button and static text.
#ifndef SQLTABLES_VCL_STDCTRLS_H
#define SQLTABLES_VCL_STDCTRLS_H

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <string>
#include <string_view>

namespace vcl {

using TObject = QObject;

// A multi-line edit box whose text is one string of UTF-8 bytes with a
// CR LF after each line, an empty last line included.
class TMemo : public QPlainTextEdit {
  Q_OBJECT

 public:
  explicit TMemo(QWidget* parent = nullptr);

  // Every line break a user can enter (LF, CR LF, CR, U+2028, U+2029) as
  // CR LF; every other character as typed, a no-break space included.
  std::string Text() const;

  // Replaces the whole text; nothing happens when it equals Text().
  void SetText(std::string_view text);
};

// A push button that reports clicks with itself as sender. With the focus it
// is pressed by Space, Enter or the keypad's Enter.
class TButton : public QPushButton {
  Q_OBJECT

 public:
  explicit TButton(QWidget* parent = nullptr);

 signals:
  void OnClick(TObject* Sender);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};

// A static text that sizes itself to its text once the form is loaded.
class TLabel : public QLabel {
  Q_OBJECT

 public:
  explicit TLabel(QWidget* parent = nullptr);
};

}  // namespace vcl

#endif  // SQLTABLES_VCL_STDCTRLS_H
