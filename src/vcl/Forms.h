// Forms, the application object and the screen's cursor.
#ifndef SQLTABLES_VCL_FORMS_H
#define SQLTABLES_VCL_FORMS_H

#include <QApplication>
#include <QWidget>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vcl {

// A top-level window built from a stored description. A derived form calls
// Loaded() once its components exist: the window then takes its stored
// position (the dynamic properties "Left" and "Top") and its static texts
// size themselves to their text.
class TForm : public QWidget {
  Q_OBJECT

 public:
  explicit TForm(QWidget* parent = nullptr);

 protected:
  void Loaded();
};

// Application-wide cursors.
enum TCursor { crDefault = 0, crHourGlass = -11 };

class TScreen {
 public:
  TCursor Cursor() const { return cursor_; }
  void SetCursor(TCursor cursor);

 private:
  TCursor cursor_ = crDefault;
};

class TApplication {
 public:
  TApplication(int& argc, char** argv);
  ~TApplication();

  // Makes the platform's classic window face available, or its closest faces.
  void Initialize();

  // Creates a form of type F into `reference`; the first becomes the main
  // window.
  template <typename F>
  void CreateForm(F*& reference) {
    auto form = std::make_unique<F>();
    reference = form.get();
    if (!main_form_) main_form_ = reference;
    forms_.push_back(std::move(form));
  }

  // Shows the main window and runs the message loop until it is closed.
  int Run();

  // The application's title, from the executable's file name.
  const std::string& Title() const { return title_; }

  QWidget* MainForm() const { return main_form_; }

 private:
  std::unique_ptr<QApplication> app_;
  // Destroyed before app_, as widgets must be.
  std::vector<std::unique_ptr<QWidget>> forms_;
  std::string title_;
  QWidget* main_form_ = nullptr;
};

// The title that an executable at `path` (UTF-8) gives the application: the
// file name without its folder, cut at its first full stop, with every letter
// after the first in lower case; the first stays as it is.
std::string TitleFromExecutable(std::string_view path);

// The application object and the screen, valid while a TApplication lives.
extern TApplication* Application;
extern TScreen* Screen;

// A modal message box with the application's title as caption, `text`, one
// OK button and no icon, in the middle of the screen.
void ShowMessage(std::string_view text);

}  // namespace vcl

#endif  // SQLTABLES_VCL_FORMS_H
