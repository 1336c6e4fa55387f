// Qt's own texts (the file dialog's labels, the message box's buttons) in Japanese, like the rest of
// the window, whatever the user's locale.
#pragma once

class QCoreApplication;

namespace ravelko {

// Installs Qt's Japanese translation ("qtbase_ja.qm" in Qt's translations folder) into the
// application, for its whole life; false when the file is missing or unreadable, and Qt's texts stay
// English.
bool LoadQtJapaneseTranslation(QCoreApplication& app);

}  // namespace ravelko
