// The source folders form layers: app → ui → profiles → board → {plots, motion, link, firmware}
// → i18n → common. A file may include its own folder and any folder below it; the four folders
// of the middle layer are siblings and stay apart; nothing includes upwards. The parts of the
// board controller (src/board/<part>/) serve the controller and so never include it.
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#include <map>
#include <optional>

namespace velmarin {
namespace {

// The numbers give the depth: a folder may include those with a greater number, and equal numbers
// make siblings. A new folder under src/ needs an entry here, or its files are refused as soon as
// they include anything by a path with a folder in it.
const std::map<QString, int>& layers() {
  static const std::map<QString, int> kLayers = {
      {"app", 0},    {"ui", 1},   {"profiles", 2}, {"board", 3}, {"plots", 4},
      {"motion", 4}, {"link", 4}, {"firmware", 4}, {"i18n", 5},  {"common", 6},
  };
  return kLayers;
}

// Why `file` (relative to src/, '/'-separated) may not include `include`; nothing when it may.
std::optional<QString> refusal(const QString& file, const QString& include) {
  const QStringList file_parts = file.split('/');
  const QStringList include_parts = include.split('/');
  // Accepted before any lookup, so a bare name such as "int_text.h" passes whatever folder the
  // file is in.
  if (include_parts.size() < 2) return std::nullopt;  // a header beside the file
  const QString& from = file_parts.front();
  const QString& to = include_parts.front();
  const auto from_layer = layers().find(from);
  const auto to_layer = layers().find(to);
  // A file directly in src/ splits into one part, so `from` would be its own name. This check also
  // has to come before from_layer is dereferenced further down.
  if (file_parts.size() < 2 || from_layer == layers().end()) {
    return QStringLiteral("the file's folder has no place in the layers");
  }
  if (to_layer == layers().end()) return QStringLiteral("not a folder of src/");
  // Must come before the same-folder test, which would accept it because both paths begin with
  // board. The size tells a part from the controller's own folder: board/params/params.cpp has
  // three parts, board/board_set.cpp has two.
  if (from == QLatin1String("board") && file_parts.size() > 2 &&
      include == QLatin1String("board/board_controller.h")) {
    return QStringLiteral("a part of the board controller includes the controller");
  }
  // Compares first parts only, so subfolders count as the same folder. It has to precede the
  // sibling test, since a folder also has the same number as itself.
  if (to == from) return std::nullopt;
  if (to_layer->second == from_layer->second) {
    return QStringLiteral("%1 and %2 are siblings").arg(from, to);
  }
  // Example: ui/widgets.cpp (1) including app/app.h (0) is refused, because 0 < 1.
  if (to_layer->second < from_layer->second) {
    return QStringLiteral("%1 lies above %2").arg(to, from);
  }
  return std::nullopt;
}

TEST(IncludeGraph, TheRuleItself) {
  const struct {
    const char* file;
    const char* include;
    bool allowed;
  } cases[] = {
      {"app/app.cpp", "common/rounding.h", true},
      {"app/app.cpp", "ui/board_panel.h", true},
      {"ui/widgets.cpp", "ui/theme.h", true},
      {"ui/widgets.cpp", "app/app.h", false},
      {"profiles/copying.cpp", "board/board_controller.h", true},
      {"board/board_set.cpp", "board/board_controller.h", true},
      {"board/board_set.cpp", "board/params/params.h", true},
      {"board/params/params.cpp", "board/params/wire.h", true},
      {"board/params/params.cpp", "board/board_controller.h", false},
      {"board/sending/safe_send.cpp", "board/board_controller.h", false},
      {"board/board_set.cpp", "profiles/copying.h", false},
      {"motion/motion_loop.cpp", "board/board_controller.h", false},
      {"motion/motion_loop.cpp", "link/frame.h", false},
      {"plots/plot_rules.cpp", "motion/modes.h", false},
      {"link/frame.cpp", "i18n/strings.h", true},
      {"firmware/safe_extract.cpp", "common/whole_file.h", true},
      {"i18n/strings.cpp", "common/rounding.h", true},
      {"common/rounding.h", "i18n/strings.h", false},
      {"common/int_text.cpp", "int_text.h", true},
      {"common/int_text.cpp", "support/qt_wait.h", false},
      {"tools/x.cpp", "common/rounding.h", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(!refusal(c.file, c.include).has_value(), c.allowed) << c.file << " → " << c.include;
  }
}

// Runs the rule over the real sources and gathers the offences instead of stopping at the first,
// so one run shows them all.
TEST(IncludeGraph, EverySourceFileKeepsToTheLayers) {
  const QString root = QStringLiteral(VELMARIN_SOURCE_DIR);
  // Only quoted includes match, with spaces allowed around the #. The anchor at the line start
  // leaves out an include behind //.
  static const QRegularExpression kInclude(QStringLiteral(R"re(^\s*#\s*include\s*"([^"]+)")re"));
  QStringList offences;
  int files = 0;
  QDirIterator it(root, {"*.h", "*.cpp"}, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    // The extra 1 drops the slash after the root, leaving a path like app/app.cpp as refusal()
    // expects. This relies on the root having no slash at its end.
    const QString file = path.mid(root.size() + 1);
    QFile source(path);
    ASSERT_TRUE(source.open(QIODevice::ReadOnly)) << path.toStdString();
    ++files;
    int line_number = 0;
    while (!source.atEnd()) {
      const QString line = QString::fromUtf8(source.readLine());
      ++line_number;
      const QRegularExpressionMatch m = kInclude.match(line);
      if (!m.hasMatch()) continue;
      if (const auto why = refusal(file, m.captured(1))) {
        offences << QStringLiteral("src/%1:%2: #include \"%3\" (%4)")
                        .arg(file)
                        .arg(line_number)
                        .arg(m.captured(1), *why);
      }
    }
  }
  // A wrong or empty root would yield no offences and so pass; the file count catches that.
  EXPECT_GT(files, 100) << "too few sources under " << root.toStdString();
  // QDirIterator promises no order, so sorting keeps the report the same between runs.
  offences.sort();
  EXPECT_TRUE(offences.isEmpty()) << offences.size() << " includes break the layers:\n"
                                  << offences.join('\n').toStdString();
}

}  // namespace
}  // namespace velmarin
