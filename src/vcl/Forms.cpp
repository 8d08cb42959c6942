#include "Forms.h"

#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QMessageBox>
#include <QScreen>
#include <QStyle>

#include "StdCtrls.h"

namespace vcl {

TApplication* Application = nullptr;
TScreen* Screen = nullptr;

namespace {

TScreen the_screen;

// Classic Windows faces: where a file of the face is installed it is loaded,
// and a missing face falls back to metric-compatible or plain faces.
void ProvideClassicFonts() {
  const char* const files[] = {"/usr/share/wine/fonts/ms_sans_serif.ttf",
                               "/usr/share/wine/fonts/tahoma.ttf",
                               "/usr/share/wine/fonts/tahomabd.ttf"};
  for (const char* file : files) {
    if (QFileInfo::exists(QString::fromLatin1(file))) {
      QFontDatabase::addApplicationFont(QString::fromLatin1(file));
    }
  }
  QFont::insertSubstitutions(
      QStringLiteral("Courier New"),
      {QStringLiteral("Liberation Mono"), QStringLiteral("DejaVu Sans Mono"),
       QStringLiteral("Monospace")});
  QFont::insertSubstitutions(
      QStringLiteral("MS Sans Serif"),
      {QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans"),
       QStringLiteral("Sans Serif")});
}

// The installed face of "MS Sans Serif" holds bitmaps of its regular design
// sizes only: the font engine neither emboldens it nor scales it for a
// high-density screen. Its successor Tahoma, of near-identical metrics,
// draws those cases.
void UseScalableFaceFor(QWidget* widget) {
  QFont font = widget->font();
  if (!widget->testAttribute(Qt::WA_SetFont) ||
      font.family() != QStringLiteral("MS Sans Serif") ||
      (!font.bold() && widget->devicePixelRatioF() == 1.0) ||
      !QFontDatabase::hasFamily(QStringLiteral("Tahoma"))) {
    return;
  }
  font.setFamily(QStringLiteral("Tahoma"));
  widget->setFont(font);
}

}  // namespace

TForm::TForm(QWidget* parent) : QWidget(parent) {}

void TForm::Loaded() {
  const QVariant left = property("Left");
  const QVariant top = property("Top");
  if (left.isValid() && top.isValid()) move(left.toInt(), top.toInt());
  UseScalableFaceFor(this);
  for (QWidget* child : findChildren<QWidget*>()) UseScalableFaceFor(child);
  for (TLabel* label : findChildren<TLabel*>()) label->adjustSize();
}

void TScreen::SetCursor(TCursor cursor) {
  if (cursor == cursor_) return;
  if (cursor_ != crDefault) QApplication::restoreOverrideCursor();
  if (cursor == crHourGlass) QApplication::setOverrideCursor(Qt::WaitCursor);
  cursor_ = cursor;
}

std::string TitleFromExecutable(std::string_view path) {
  std::string name(path.substr(path.find_last_of('/') + 1));
  name = name.substr(0, name.find('.'));
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    if (i == 0 && c >= 'a' && c <= 'z') name[i] = static_cast<char>(c - 32);
    if (i > 0 && c >= 'A' && c <= 'Z') name[i] = static_cast<char>(c + 32);
  }
  return name;
}

TApplication::TApplication(int& argc, char** argv)
    : app_(std::make_unique<QApplication>(argc, argv)) {
  title_ = TitleFromExecutable(
      QCoreApplication::applicationFilePath().toStdString());
  Application = this;
  Screen = &the_screen;
}

TApplication::~TApplication() {
  Screen->SetCursor(crDefault);
  forms_.clear();
  Application = nullptr;
  Screen = nullptr;
}

void TApplication::Initialize() { ProvideClassicFonts(); }

int TApplication::Run() {
  if (main_form_) main_form_->show();
  return QApplication::exec();
}

void ShowMessage(std::string_view text) {
  QMessageBox box;
  box.setWindowTitle(QString::fromStdString(Application ? Application->Title()
                                                        : std::string()));
  box.setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
  box.setTextFormat(Qt::PlainText);
  box.setIcon(QMessageBox::NoIcon);
  box.setStandardButtons(QMessageBox::Ok);
  box.adjustSize();
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    box.move(screen->availableGeometry().center() - box.rect().center());
  }
  box.exec();
}

}  // namespace vcl
