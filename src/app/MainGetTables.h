// The main window: a statement in, its table list out.
#ifndef SQLTABLES_APP_MAINGETTABLES_H
#define SQLTABLES_APP_MAINGETTABLES_H

#include "Forms.h"
#include "StdCtrls.h"
#include "ui_MainGetTables.h"

using TObject = vcl::TObject;

class TForm1 : public vcl::TForm {
  Q_OBJECT

 public:
  vcl::TMemo* Memo1;
  vcl::TButton* Button7;
  vcl::TMemo* Memo2;
  vcl::TButton* Button8;
  vcl::TLabel* Label1;
  vcl::TLabel* Label2;

  explicit TForm1(QWidget* parent = nullptr);

 public slots:
  // Lists the tables of the input box's statement in the output box.
  void Button7Click(TObject* Sender);
  // Runs the extraction 1000 times and shows the elapsed time.
  void Button8Click(TObject* Sender);

 private:
  Ui::TForm1 ui_;
};

extern TForm1* Form1;

#endif  // SQLTABLES_APP_MAINGETTABLES_H
