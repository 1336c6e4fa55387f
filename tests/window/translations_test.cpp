// Qt's own texts in Japanese through Debian's Qt translation, also when the user's locale is C.
#include "window/translations.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <cstdlib>

#include "tests/window/qt_test_app.h"

namespace ravelko::testing {
namespace {

class QtJapaneseTranslationTest : public ::testing::Test {
 protected:
  // googletest runs this once, before the first test of the suite. The order matters: the locale
  // must be set before TestApplication() builds the QApplication, and the translation loaded
  // before a test creates a widget, because Qt's widgets fetch their standard texts when they are
  // built.
  static void SetUpTestSuite() {
    ::setenv("LC_ALL", "C", 1);  // the translation does not follow the locale
    ::setenv("LANG", "C", 1);
    ASSERT_TRUE(LoadQtJapaneseTranslation(TestApplication())) << "qtbase_ja.qm (qt6-translations-l10n)";
  }
};

TEST_F(QtJapaneseTranslationTest, TheMessageBoxButtonsSpeakJapanese) {
  // The box is built but never run, so no modal loop blocks the test; button() finds Cancel
  // because it is among the buttons asked for here.
  QMessageBox box(QMessageBox::Critical, "caption", "text", QMessageBox::Ok | QMessageBox::Cancel);
  EXPECT_EQ(box.button(QMessageBox::Cancel)->text().toStdString(), "キャンセル");
}

TEST_F(QtJapaneseTranslationTest, TheFileDialogsLabelsAndButtonsSpeakJapanese) {
  QFileDialog dialog;
  // The labels and the button box looked up below are children of Qt's own widget dialog, so the
  // native one must be ruled out first.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setFileMode(QFileDialog::ExistingFile);
  // Opening mode gives the box the Open button that the last check reads.
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  const auto* lookIn = dialog.findChild<QLabel*>("lookInLabel");
  const auto* fileName = dialog.findChild<QLabel*>("fileNameLabel");
  const auto* buttons = dialog.findChild<QDialogButtonBox*>("buttonBox");
  ASSERT_NE(lookIn, nullptr);
  ASSERT_NE(fileName, nullptr);
  ASSERT_NE(buttons, nullptr);
  EXPECT_EQ(lookIn->text().toStdString(), "アドレス:");
  EXPECT_EQ(fileName->text().toStdString(), "ファイル名(&N):");
  EXPECT_EQ(buttons->button(QDialogButtonBox::Cancel)->text().toStdString(), "キャンセル");
  EXPECT_EQ(buttons->button(QDialogButtonBox::Open)->text().toStdString(), "開く(&O)");
}

}  // namespace
}  // namespace ravelko::testing
