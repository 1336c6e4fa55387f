// The yardstick for the window's start: the plainest Qt Widgets window with what ravelko's shows of
// Japanese text, a label and an edit box in IPA Gothic, and nothing else.
#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window;
  window.setFont(QFont(QStringLiteral("IPAGothic"), 9));
  auto* label = new QLabel(QStringLiteral("ﾛｸﾞﾃﾞｨﾚｸﾄﾘ(&L):"), &window);
  auto* edit = new QLineEdit(QStringLiteral("C:\\BOLVANE\\LOG"), &window);
  label->setGeometry(10, 9, 98, 13);
  edit->setGeometry(111, 5, 193, 21);
  window.setFixedSize(390, 100);
  window.show();
  return QApplication::exec();
}
