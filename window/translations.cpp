/*
 * Loads Qt's catalogue, then installs it; both must succeed.
 */
#include "window/translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace ravelko {

bool LoadQtJapaneseTranslation(QCoreApplication& app) {
  auto* translator = new QTranslator(&app);  // owned by the application
  if (!translator->load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
      !QCoreApplication::installTranslator(translator)) {
    // Deleting the child also detaches it from the application, so a failed attempt leaves no
    // translator behind.
    delete translator;
    return false;
  }
  return true;
}

}  // namespace ravelko
