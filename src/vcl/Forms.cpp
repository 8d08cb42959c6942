#include "Forms.h"

#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QMessageBox>
#include <QScreen>
#include <QStyle>
#include <QWindow>

#include "StdCtrls.h"

namespace vcl {

TApplication* Application = nullptr;
TScreen* Screen = nullptr;

namespace {

TScreen the_screen;

// Faces of near-identical metrics to "MS Sans Serif" that draw every size
// and a real bold.
QStringList ScalableStandIn() {
  return {QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans"),
          QStringLiteral("Sans Serif")};
}

// The classic window face: where its file is installed it is loaded, and a
// missing face falls back to metric-compatible or plain faces.
void ProvideClassicFonts() {
  const QString file = QStringLiteral("/usr/share/wine/fonts/ms_sans_serif.ttf");
  if (QFileInfo::exists(file)) QFontDatabase::addApplicationFont(file);
  QFont::insertSubstitutions(
      QStringLiteral("Courier New"),
      {QStringLiteral("Liberation Mono"), QStringLiteral("DejaVu Sans Mono"),
       QStringLiteral("Monospace")});
  QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"), ScalableStandIn());
}

// Whether `font` is drawn as designed by the installed bitmap face. That face
// holds bitmaps only, and the font engine reaches one of them: the 8 pt
// design with 13-pixel lines. It neither emboldens it nor scales it to
// another size or to a high-density screen.
bool BitmapFaceDraws(const QFont& font, qreal device_pixel_ratio) {
  return !font.bold() && font.pointSizeF() == 8.0 && device_pixel_ratio == 1.0;
}

// A widget whose own font is the bitmap face, in a form the face cannot draw,
// takes the scalable stand-in instead; otherwise the font engine would draw
// the 8 pt regular bitmap for it.
void UseScalableFaceFor(QWidget* widget) {
  QFont font = widget->font();
  if (!widget->testAttribute(Qt::WA_SetFont) ||
      font.family() != QStringLiteral("MS Sans Serif") ||
      QFontDatabase::isSmoothlyScalable(font.family()) ||
      BitmapFaceDraws(font, widget->devicePixelRatioF())) {
    return;
  }
  font.setFamilies(ScalableStandIn());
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
  QString name = QString::fromUtf8(path.data(), static_cast<qsizetype>(path.size()));
  name.remove(0, name.lastIndexOf(QLatin1Char('/')) + 1);
  const qsizetype stop = name.indexOf(QLatin1Char('.'));
  if (stop >= 0) name.truncate(stop);
  // The first character stays as it is; beyond the basic plane it is a
  // surrogate pair of two code units.
  const qsizetype first =
      name.isEmpty() ? 0 : (name.size() > 1 && name[0].isHighSurrogate() ? 2 : 1);
  return (name.left(first) + name.mid(first).toLower()).toStdString();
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

namespace {

// A message box whose whole frame opens in the middle of the screen. The box
// takes its final size only as it shows, and a frame that the window manager
// has yet to draw has no size: it is taken to be that of the main window's.
class CentredMessageBox : public QMessageBox {
 protected:
  void showEvent(QShowEvent* event) override {
    QMessageBox::showEvent(event);
    const QWidget* main = Application ? Application->MainForm() : nullptr;
    QScreen* screen = main && main->screen() ? main->screen()
                                             : QGuiApplication::primaryScreen();
    if (!screen || !windowHandle()) return;
    QMargins margins = windowHandle()->frameMargins();
    if (margins.isNull() && main && main->windowHandle()) {
      margins = main->windowHandle()->frameMargins();
    }
    const QRect area = screen->availableGeometry();
    const QSize frame = size().grownBy(margins);
    const QPoint frame_at(area.x() + (area.width() - frame.width()) / 2,
                          area.y() + (area.height() - frame.height()) / 2);
    // The client area is placed, as a frame not yet drawn has no position.
    setGeometry(QRect(frame_at + QPoint(margins.left(), margins.top()), size()));
  }
};

}  // namespace

void ShowMessage(std::string_view text) {
  CentredMessageBox box;
  box.setWindowTitle(QString::fromStdString(Application ? Application->Title()
                                                        : std::string()));
  box.setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
  box.setTextFormat(Qt::PlainText);
  box.setIcon(QMessageBox::NoIcon);
  box.setStandardButtons(QMessageBox::Ok);
  box.exec();
}

}  // namespace vcl
