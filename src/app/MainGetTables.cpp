#include "MainGetTables.h"

#include <QKeySequence>
#include <QShortcut>

#include "SqlFileDrop.h"
#include "SysUtils.h"
#include "text/utf8.h"
#include "uGetTables.h"

TForm1* Form1 = nullptr;

namespace {

constexpr int kTimedRuns = 1000;

}  // namespace

TForm1::TForm1(QWidget* parent) : vcl::TForm(parent) {
  ui_.setupUi(this);
  Memo1 = ui_.Memo1;
  Button7 = ui_.Button7;
  Memo2 = ui_.Memo2;
  Button8 = ui_.Button8;
  Label1 = ui_.Label1;
  Label2 = ui_.Label2;
  Loaded();
  LoadDroppedSqlFiles(Memo2);
  // Ctrl+Enter in the input box runs the extract command, where Enter
  // starts a new line; the keypad's Enter counts too.
  for (const QKeyCombination keys : {Qt::CTRL | Qt::Key_Return, Qt::CTRL | Qt::Key_Enter}) {
    auto* shortcut = new QShortcut(QKeySequence(keys), Memo2);
    shortcut->setContext(Qt::WidgetShortcut);
    connect(shortcut, &QShortcut::activated, Button7, &QAbstractButton::click);
  }
}

void TForm1::Button7Click(TObject* /*Sender*/) {
  std::string result;
  sqltables::GetTables(Memo2->Text(), 0, result);
  // The box shows characters: none cut in half by the extraction's limits.
  sqltables::DropCutCharacters(result);
  Memo1->SetText(result);
}

void TForm1::Button8Click(TObject* Sender) {
  const vcl::TDateTime start = vcl::Now();
  vcl::Screen->SetCursor(vcl::crHourGlass);
  std::string result;
  // The box is read anew for every run, as a user's repeated clicks would.
  for (int run = 1; run < kTimedRuns; ++run) {
    sqltables::GetTables(Memo2->Text(), 0, result);
  }
  vcl::Screen->SetCursor(vcl::crDefault);
  Button7Click(Sender);
  const vcl::TDateTime end = vcl::Now();
  vcl::ShowMessage(std::to_string(kTimedRuns) + " x GetTables - time:" +
                   vcl::FormatElapsed(start, end));
}
