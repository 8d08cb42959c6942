// The main window, driven headless.
#include <QDir>
#include <QLocale>
#include <QMessageBox>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include "Forms.h"
#include "MainGetTables.h"
#include "SqlFileDrop.h"
#include "SysUtils.h"
#include "sample_statement.h"
#include "text/utf8.h"
#include "uGetTables.h"

using sqltables::testing::kSampleStatement;
using sqltables::testing::kSampleTables;

namespace {

struct ShownMessage {
  QString caption;
  QString text;
  int buttons = 0;
  QRect frame;
  QRect screen;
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
    shown.frame = box->frameGeometry();
    shown.screen = box->screen()->availableGeometry();
    box->button(QMessageBox::Ok)->click();
  });
}

// Pixels darker than mid-grey: how much ink a rendering holds.
struct Ink {
  int pixels = 0;
  QRect bounds;
};

Ink InkOf(QWidget* widget) {
  const QImage image = widget->grab().toImage();
  Ink ink;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (qGray(image.pixel(x, y)) >= 128) continue;
      ++ink.pixels;
      ink.bounds |= QRect(x, y, 1, 1);
    }
  }
  return ink;
}

// Drops `files` onto `target` as a file manager does; whether it was taken.
bool DropFiles(QWidget* target, const QStringList& files) {
  QMimeData data;
  QList<QUrl> urls;
  for (const QString& file : files) urls << QUrl::fromLocalFile(file);
  data.setUrls(urls);
  const QPoint at = target->rect().center();
  const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
  QDragEnterEvent enter(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &enter);
  if (!enter.isAccepted()) return false;
  QDropEvent drop(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &drop);
  return drop.isAccepted() && drop.dropAction() == Qt::CopyAction;
}

// An X11 display number that nothing serves.
QString AbsentDisplay() {
  int number = 99;
  while (QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number))) ++number;
  return QStringLiteral(":%1").arg(number);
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

  // An alias of more than 255 bytes is cut before its last character, not
  // inside it: the box shows no replacement character.
  void noCharacterIsCutInHalf() {
    const std::string alias(254, 'x');
    form_->Memo2->SetText("select * from a b " + alias + "\xC3\xA9");
    QTest::mouseClick(form_->Button7, Qt::LeftButton);
    QCOMPARE(form_->Memo1->Text(), alias + "\r\n//a b=" + alias + "\r\n");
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
    // The whole box, at the size it shows with, stands in the middle.
    QVERIFY2((shown.frame.center() - shown.screen.center()).manhattanLength() <= 1,
             qPrintable(QStringLiteral("box %1,%2 %3x%4 on %5x%6")
                            .arg(shown.frame.x()).arg(shown.frame.y())
                            .arg(shown.frame.width()).arg(shown.frame.height())
                            .arg(shown.screen.width()).arg(shown.screen.height())));
  }

  void enterPressesTheFocusedButton_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("Enter") << int(Qt::Key_Return) << int(Qt::NoModifier);
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
  }

  void enterPressesTheFocusedButton() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    ShowActive();
    form_->Button7->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key),
                    Qt::KeyboardModifiers(modifiers));
    QCOMPARE(form_->Memo1->Text(), std::string(kSampleTables));

    ShownMessage shown;
    CloseNextMessageBox(shown);
    form_->Button8->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key),
                    Qt::KeyboardModifiers(modifiers));
    QVERIFY(shown.text.startsWith(QStringLiteral("1000 x GetTables - time:")));

    // In a box Enter still starts a new line.
    ShowActive();
    form_->Memo1->SetText("");
    form_->Memo2->SetText("select * from t");
    form_->Memo2->setFocus();
    form_->Memo2->moveCursor(QTextCursor::End);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key),
                    Qt::KeyboardModifiers(modifiers));
    QCOMPARE(form_->Memo2->Text(), std::string("select * from t\r\n"));
    QCOMPARE(form_->Memo1->Text(), std::string());
  }

  void ctrlEnterInTheInputBoxExtracts_data() { enterPressesTheFocusedButton_data(); }

  void ctrlEnterInTheInputBoxExtracts() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    ShowActive();
    form_->Memo2->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key),
                    Qt::KeyboardModifiers(modifiers) | Qt::ControlModifier);
    QCOMPARE(form_->Memo1->Text(), std::string(kSampleTables));
    QCOMPARE(form_->Memo2->Text(), std::string(kSampleStatement));

    // Not in the output box.
    form_->Memo1->SetText("");
    form_->Memo1->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key),
                    Qt::KeyboardModifiers(modifiers) | Qt::ControlModifier);
    QCOMPARE(form_->Memo1->Text(), std::string());
  }

  void droppedSqlFileLoadsIntoTheInputBox() {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("orders.SQL"));
    WriteFile(file, "\xEF\xBB\xBFselect *\nfrom \"K\xC3\xA4se\" k,\r\n  t2\rwhere x\n");
    QVERIFY(DropFiles(form_->Memo2->viewport(), {file}));
    QCOMPARE(form_->Memo2->Text(),
             std::string("select *\r\nfrom \"K\xC3\xA4se\" k,\r\n  t2\r\nwhere x\r\n"));
    QTest::mouseClick(form_->Button7, Qt::LeftButton);
    QCOMPARE(form_->Memo1->Text(), std::string("\"K\xC3\xA4se\" k\r\nt2\r\n"));
    // Undo takes the whole drop back.
    form_->Memo2->undo();
    QCOMPARE(form_->Memo2->Text(), std::string(kSampleStatement));
  }

  void otherDropsLeaveTheInputBoxAlone_data() {
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<qint64>("size");
    QTest::newRow("not a .sql file") << QStringList{"orders.txt"} << qint64(24);
    QTest::newRow("two .sql files") << QStringList{"a.sql", "b.sql"} << qint64(24);
    QTest::newRow("a folder named .sql") << QStringList{"dir.sql/"} << qint64(0);
    QTest::newRow("larger than the box takes")
        << QStringList{"huge.sql"} << kMaxDroppedFileBytes + 1;
  }

  void otherDropsLeaveTheInputBoxAlone() {
    QFETCH(QStringList, names);
    QFETCH(qint64, size);
    QTemporaryDir dir;
    QStringList files;
    for (const QString& name : names) {
      files << dir.filePath(name);
      if (name.endsWith(QLatin1Char('/'))) {
        QVERIFY(QDir().mkpath(files.back()));
        continue;
      }
      QFile file(files.back());
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write("select loaded from file\n");
      QVERIFY(file.resize(size));  // sparse where large
    }
    // Such a drop has its usual effect, which does not read the file.
    DropFiles(form_->Memo2->viewport(), files);
    const std::string text = form_->Memo2->Text();
    QVERIFY(text.find("loaded") == std::string::npos);
    QVERIFY(text.size() < 100'000);
  }

  // The window's font bitmap is never drawn in bold: the caption must take a
  // face that is, and that draws more ink than its regular weight.
  void boldCaptionDrawsBold() {
    form_->show();
    vcl::TButton regular(form_.get());
    regular.setGeometry(form_->Button7->geometry());
    regular.setText(form_->Button7->text());
    QFont font = form_->Button7->font();
    font.setBold(false);
    regular.setFont(font);
    const Ink bold_ink = InkOf(form_->Button7);
    const Ink regular_ink = InkOf(&regular);
    QVERIFY2(bold_ink.pixels > regular_ink.pixels * 6 / 5,
             qPrintable(QStringLiteral("%1 dark pixels in bold, %2 in regular")
                            .arg(bold_ink.pixels).arg(regular_ink.pixels)));
    QVERIFY(QFontMetrics(form_->Button7->font())
                .horizontalAdvance(form_->Button7->text()) < form_->Button7->width() - 8);
  }

  // The contact lines draw larger than the window's 8 pt text.
  void contactLinesDrawLargerThanTheWindowsText() {
    form_->show();
    for (vcl::TLabel* label : {form_->Label1, form_->Label2}) {
      vcl::TLabel small(form_.get());
      small.setText(label->text());
      small.setPalette(label->palette());
      small.setFont(form_->Button8->font());
      small.adjustSize();
      const Ink large_ink = InkOf(label);
      const Ink small_ink = InkOf(&small);
      const QString counts = QStringLiteral("%1: %2 dark pixels %3 high, at 8 pt %4 %5 high")
                                 .arg(label->text()).arg(large_ink.pixels)
                                 .arg(large_ink.bounds.height()).arg(small_ink.pixels)
                                 .arg(small_ink.bounds.height());
      QVERIFY2(large_ink.pixels > small_ink.pixels * 6 / 5, qPrintable(counts));
      QVERIFY2(large_ink.bounds.width() > small_ink.bounds.width() * 11 / 10,
               qPrintable(counts));
      QVERIFY2(large_ink.bounds.height() > small_ink.bounds.height(), qPrintable(counts));
    }
  }

  void withoutADisplayTheProgramSaysSoAndExits_data() {
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("session");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    const QString absent = AbsentDisplay();
    const QString tail = "; for the command-line tool run: gettables FILE\n";
    QTest::newRow("DISPLAY unset") << QString() << QString() << QStringList()
        << "sqltables: cannot open display (DISPLAY is not set)" + tail;
    QTest::newRow("DISPLAY empty") << "" << QString() << QStringList()
        << "sqltables: cannot open display (DISPLAY is not set)" + tail;
    QTest::newRow("nothing serves DISPLAY") << absent << QString() << QStringList()
        << "sqltables: cannot open display \"" + absent + "\"" + tail;
    QTest::newRow("-display") << QString() << QString()
        << QStringList{"-display", absent}
        << "sqltables: cannot open display \"" + absent + "\"" + tail;
    QTest::newRow("Wayland session without Wayland") << absent << "wayland"
        << QStringList() << "sqltables: cannot open display \"" + absent + "\"" + tail;
  }

  void withoutADisplayTheProgramSaysSoAndExits() {
    QFETCH(QString, display);
    QFETCH(QString, session);
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    QProcessEnvironment environment = WindowlessEnvironment();
    if (!display.isNull()) environment.insert("DISPLAY", display);
    if (!session.isNull()) environment.insert("XDG_SESSION_TYPE", session);
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(SQLTABLES_PATH), arguments);
    QVERIFY(program.waitForFinished(60'000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(QString::fromUtf8(program.readAllStandardError()), message);
    QCOMPARE(program.readAllStandardOutput(), QByteArray());
    QCOMPARE(program.exitCode(), 1);
  }

  // A platform that needs no display is left to start, DISPLAY or not.
  void otherPlatformsStartWithoutADisplay() {
    QProcessEnvironment environment = WindowlessEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(SQLTABLES_PATH), QStringList());
    QVERIFY(program.waitForStarted());
    const bool ended = program.waitForFinished(1500);
    program.kill();
    program.waitForFinished();
    QVERIFY2(!ended, program.readAllStandardError().constData());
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
      // The box shows the result's bytes as UTF-8, less what is left of a
      // character that the 255-byte alias cap cuts in two; what was no
      // UTF-8 in the input shows as U+FFFD.
      std::string result = sqltables::GetTables(form_->Memo2->Text());
      sqltables::DropCutCharacters(result);
      QCOMPARE(form_->Memo1->Text(), QString::fromStdString(result).toStdString());
    }
  }

  void titleComesFromTheExecutableName_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("title");
    QTest::newRow("lower case") << "/usr/bin/sqltables" << "sqltables";
    QTest::newRow("no folder") << "sqltables" << "sqltables";
    QTest::newRow("first full stop") << "mySQL.Tables.exe" << "mysql";
    QTest::newRow("first letter kept") << "/x/SQLTables.exe.bak" << "Sqltables";
    QTest::newRow("beyond ASCII") << "/opt/ÄBCÖX.bin" << "Äbcöx";
    QTest::newRow("Greek") << "ΣQL" << "Σql";
    QTest::newRow("beyond the basic plane") << "\U0001D400BC\U00010400" << "\U0001D400bc\U00010428";
    QTest::newRow("dotted folder") << "/a.b/c.d/Name" << "Name";
    QTest::newRow("name is all extension") << "/bin/.hidden" << "";
  }

  void titleComesFromTheExecutableName() {
    QFETCH(QString, path);
    QFETCH(QString, title);
    QCOMPARE(QString::fromStdString(vcl::TitleFromExecutable(path.toStdString())), title);
  }

  void timeSeparatorFollowsTheLocale() {
    QCOMPARE(vcl::TimeSeparator(QLocale(QLocale::English, QLocale::UnitedStates)),
             std::string(":"));
    QCOMPARE(vcl::TimeSeparator(QLocale(QLocale::Finnish, QLocale::Finland)),
             std::string("."));
  }

 private:
  // Shows the window as the active one, so that the focus moves in it.
  void ShowActive() {
    form_->show();
    form_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form_.get()));
  }

  static void WriteFile(const QString& path, const QByteArray& content) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(content), content.size());
  }

  // This environment without anything that names a window system.
  static QProcessEnvironment WindowlessEnvironment() {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "XDG_SESSION_TYPE",
                             "QT_QPA_PLATFORM"}) {
      environment.remove(name);
    }
    return environment;
  }

  std::unique_ptr<TForm1> form_;
};

int main(int argc, char** argv) {
  vcl::TApplication application(argc, argv);
  vcl::Application->Initialize();
  WindowTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "window_test.moc"
