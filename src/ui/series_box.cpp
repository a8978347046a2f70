/*
 * Builds three check boxes whose captions come from the text bindings and forwards each toggle to
 * the chart's set_series_visible, so the chart keeps the visibility that is drawn.
 */
#include "ui/series_box.h"

#include <QCheckBox>
#include <QPointer>
#include <QVBoxLayout>

#include "common/best_effort.h"
#include "ui/telemetry_chart.h"
#include "ui/text_bindings.h"
#include "ui/theme.h"
#include "ui/ui_log.h"

namespace velmarin {

SeriesBox::SeriesBox(TextBindings& bindings, TelemetryChart& chart, QWidget* parent)
    : QGroupBox(parent) {
  setProperty(theme::kRoleProperty, QStringLiteral("cardBox"));
  bindings.bind(static_cast<QGroupBox*>(this), QStringLiteral("popup_series_title"));
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(10, 10, 10, 10);
  v->setSpacing(4);
  static const char* const kKeys[3] = {"popup_series_target", "popup_series_feedback",
                                       "popup_series_pwm"};
  // The card does not own the chart. Each lambda holds its own copy of this guarded pointer, which
  // reads null once the chart is destroyed, and the toggle then does nothing.
  QPointer<TelemetryChart> target(&chart);
  for (int i = 0; i < 3; ++i) {
    auto* box = bindings.bind(new QCheckBox(this), QLatin1String(kKeys[i]));
    box->setChecked(true);
    connect(box, &QCheckBox::toggled, this, [target, i](bool on) {
      best_effort(lcUi(), "showing or hiding a chart series", [&] {
        // The loop index doubles as the Series value, so the order of kKeys must match that enum.
        if (target) target->set_series_visible(static_cast<TelemetryChart::Series>(i), on);
      });
    });
    v->addWidget(box);
    toggles_[i] = box;
  }
  v->addStretch(1);
}

}  // namespace velmarin
