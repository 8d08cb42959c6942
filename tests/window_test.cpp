// The main window, driven headless.
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include "Forms.h"
#include "MainGetTables.h"
#include "SysUtils.h"
#include "sample_statement.h"
#include "uGetTables.h"

using sqltables::testing::kSampleStatement;
using sqltables::testing::kSampleTables;

namespace {

struct ShownMessage {
  QString caption;
  QString text;
  int buttons = 0;
};

// Closes the next modal message box once it shows, and records it.
void CloseNextMessageBox(ShownMessage& shown) {
  QTimer::singleShot(0, [&shown] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) {
      CloseNextMessageBox(shown);
      return;
    }
    shown.caption = box->windowTitle();
    shown.text = box->text();
    shown.buttons = static_cast<int>(box->buttons().size());
    box->button(QMessageBox::Ok)->click();
  });
}

}  // namespace

class WindowTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { form_ = std::make_unique<TForm1>(); }
  void cleanup() { form_.reset(); }

  void startsWithTheSampleStatementAndOneEmptyLine() {
    QCOMPARE(form_->windowTitle(), QStringLiteral("SQL Tables"));
    QCOMPARE(form_->Memo2->Text(), std::string(kSampleStatement));
    QCOMPARE(form_->Memo1->Text(), std::string("\r\n"));
    QCOMPARE(form_->Button7->text(), QStringLiteral("Get table names from SQL >"));
    QCOMPARE(form_->Button8->text(), QStringLiteral("repeat 1000"));
    QCOMPARE(form_->pos(), QPoint(229, 110));
  }

  void extractCommandFillsTheOutputBox() {
    QTest::mouseClick(form_->Button7, Qt::LeftButton);
    QCOMPARE(form_->Memo1->Text(), std::string(kSampleTables));

    form_->Memo2->SetText("");
    QTest::mouseClick(form_->Button7, Qt::LeftButton);
    QCOMPARE(form_->Memo1->Text(), std::string());
  }

  void outputBoxLeftUntouchedWhenTheResultIsTheSame() {
    QTest::mouseClick(form_->Button7, Qt::LeftButton);
    form_->Memo1->document()->setModified(false);
    form_->Memo1->moveCursor(QTextCursor::Start);
    QTest::mouseClick(form_->Button7, Qt::LeftButton);
    QVERIFY(!form_->Memo1->document()->isModified());
  }

  void everyLineBreakReachesTheExtractionAsCrLf() {
    form_->Memo2->setPlainText(QString::fromUtf8(
        "select *\rfrom\u2028T\u00e4b\u00a0x,\u2029\"a\u00a0b\"\r\nc"));
    QCOMPARE(form_->Memo2->Text(),
             std::string("select *\r\nfrom\r\nT\xC3\xA4" "b\xC2\xA0x,\r\n"
                         "\"a\xC2\xA0" "b\"\r\nc"));
    QTest::mouseClick(form_->Button7, Qt::LeftButton);
    QCOMPARE(form_->Memo1->Text(),
             std::string("T\xC3\xA4" "b\xC2\xA0x\r\n\"a\xC2\xA0" "b\" c\r\n"));
  }

  void timingCommandShowsTheTimeAndTheResult() {
    ShownMessage shown;
    CloseNextMessageBox(shown);
    QTest::mouseClick(form_->Button8, Qt::LeftButton);
    QCOMPARE(shown.caption,
             QString::fromStdString(vcl::Application->Title()));
    QCOMPARE(shown.buttons, 1);
    const QString separator =
        QString::fromStdString(vcl::TimeSeparator(QLocale::system()));
    const QRegularExpression pattern(
        "^1000 x GetTables - time:\\d\\d" +
        QRegularExpression::escape(separator) + "\\d\\d\\.\\d\\d\\d$");
    QVERIFY2(pattern.match(shown.text).hasMatch(), qPrintable(shown.text));
    QCOMPARE(form_->Memo1->Text(), std::string(kSampleTables));
    QCOMPARE(vcl::Screen->Cursor(), vcl::crDefault);
    QVERIFY(QApplication::overrideCursor() == nullptr);
  }

  void largeAndBinaryInputsGiveTheExtractionsResult() {
    std::string large = "select * from t1, t2 where ";
    while (large.size() < 3'000'000) large += "a = 'x (select' or b in (1,2)\r\n";
    std::string junk;
    for (int i = 0; i < 100'000; ++i) junk += static_cast<char>(i * 7919 % 256);
    for (const std::string& input : {large, "select * from " + junk}) {
      form_->Memo2->SetText(input);
      ShownMessage shown;
      CloseNextMessageBox(shown);
      QTest::mouseClick(form_->Button8, Qt::LeftButton);
      // The box shows the result's bytes as UTF-8: a character that the
      // 255-byte alias cap cuts in two shows as U+FFFD.
      const std::string result = sqltables::GetTables(form_->Memo2->Text());
      QCOMPARE(form_->Memo1->Text(), QString::fromStdString(result).toStdString());
    }
  }

  void titleComesFromTheExecutableName() {
    QCOMPARE(vcl::TitleFromExecutable("/usr/bin/sqltables"),
             std::string("Sqltables"));
    QCOMPARE(vcl::TitleFromExecutable("/x/SQLTables.exe.bak"),
             std::string("Sqltables"));
  }

  void timeSeparatorFollowsTheLocale() {
    QCOMPARE(vcl::TimeSeparator(QLocale(QLocale::English, QLocale::UnitedStates)),
             std::string(":"));
    QCOMPARE(vcl::TimeSeparator(QLocale(QLocale::Finnish, QLocale::Finland)),
             std::string("."));
  }

 private:
  std::unique_ptr<TForm1> form_;
};

int main(int argc, char** argv) {
  vcl::TApplication application(argc, argv);
  vcl::Application->Initialize();
  WindowTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "window_test.moc"
