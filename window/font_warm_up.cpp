#include "window/font_warm_up.h"

#include <fontconfig/fontconfig.h>

#include <QFontDatabase>
#include <QStringList>
#include <system_error>

namespace ravelko {

FontWarmUp::FontWarmUp() {
  try {
    thread_ = std::thread([applicationThere = applicationThere_.get_future()]() mutable {
      FcInit();
      if (applicationThere.get()) (void)QFontDatabase::families();
    });
  } catch (const std::system_error&) {
    // No thread to spare: Qt reads the fonts itself, when the first text needs them.
  }
}

FontWarmUp::~FontWarmUp() {
  Finish();
}

void FontWarmUp::ApplicationStarted() {
  if (told_) return;
  told_ = true;
  applicationThere_.set_value(true);
}

void FontWarmUp::Finish() {
  if (!told_) {
    told_ = true;
    applicationThere_.set_value(false);
  }
  if (thread_.joinable()) thread_.join();
}

}  // namespace ravelko
