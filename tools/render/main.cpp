// ravelko-render SETTINGS.ini OUT.png [WIDTHxHEIGHT]: creates the window from the settings file on
// the offscreen platform and saves its client area to a PNG. Nothing is written to the settings.
#include <QApplication>
#include <QPixmap>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/names/dos_names.h"
#include "platform/programs/program_path.h"
#include "window/error_presenter.h"
#include "window/file_chooser.h"
#include "window/form1.h"

namespace {

// Nothing is browsed while the window is only drawn.
class NoFileChooser : public ravelko::FileChooser {
 public:
  std::optional<std::string> ChooseFile(const ravelko::FileChooserRequest&) override { return std::nullopt; }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s SETTINGS.ini OUT.png [WIDTHxHEIGHT]\n", argv[0]);
    return 2;
  }
  QSize screen(1024, 768);
  if (argc > 3) {
    int width = 0;
    int height = 0;
    if (std::sscanf(argv[3], "%dx%d", &width, &height) != 2 || width <= 0 || height <= 0) {
      std::fprintf(stderr, "%s: screen size must be WIDTHxHEIGHT\n", argv[0]);
      return 2;
    }
    screen = QSize(width, height);
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);

  const ravelko::DriveMap map = ravelko::DriveMap::FromEnvironment();
  const std::string settingsHost = std::filesystem::absolute(argv[1]).string();
  ravelko::StandardErrorPresenter errors;
  NoFileChooser chooser;
  ravelko::FormContext context;
  context.driveMap = &map;
  context.programDirectoryDos = ravelko::ProgramDirectoryDos(map);
  context.settings.hostPath = settingsHost;
  context.settings.dosName = map.HostToDos(settingsHost).value_or(settingsHost);
  context.errorPresenter = &errors;
  context.fileChooser = &chooser;
  context.screenSize = [screen] { return screen; };

  auto* form = new ravelko::TForm1(context);
  form->show();
  QApplication::processEvents();
  const QPixmap picture = form->grab();
  delete form;  // not closed: the settings stay as they are
  if (!picture.save(QString::fromLocal8Bit(argv[2]), "PNG")) {
    std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[2]);
    return 1;
  }
  std::printf("%dx%d\n", picture.width(), picture.height());
  return 0;
}
