#include "ui/library/library_embedded_views.h"

#include "core/base/process_wide.h"
#include "ui/kit/decorated_box.h"
#include "ui/kit/icon_button.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/app_theme.h"

#include <QPainter>
#include <QResizeEvent>
#include <QWidget>

namespace {

ProcessWide<LibraryEmbeddedViews> s_views([]() -> std::unique_ptr<LibraryEmbeddedViews> {
  return std::make_unique<StandInEmbeddedViews>();
});

// The panel's near-black ground and nothing else.
class StandInPanel final : public QWidget {
 public:
  StandInPanel() { setObjectName(QStringLiteral("vocabulary-panel-stand-in")); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), AppColors::schemeBackground());
  }
};

// Black, with the close button in its top-right corner.
class StandInPlayer final : public QWidget {
 public:
  explicit StandInPlayer(std::function<void()> onClose) {
    setObjectName(QStringLiteral("clip-player-stand-in"));
    BoxDecoration square;
    square.radius = 6;
    square.color = AppColors::withOpacity(AppColors::black(), 0.6);
    // The box is the button's parent and has the same 32 by 32 size, so it forms the dark ground
    // right behind it.
    m_square = new DecoratedBox(square, this);
    m_close = new IconButton(QStringLiteral("round/close"), QString(), m_square);
    m_close->setObjectName(QStringLiteral("clip-player-close"));
    m_close->setIconColor(AppColors::white());
    m_close->setButtonSize(32);
    m_close->setIconPixelSize(20);
    m_square->resize(32, 32);
    // A click only runs the callback; removing the player is up to whoever supplied it. An empty
    // callback makes the click do nothing.
    QObject::connect(m_close, &IconButton::clicked, this, [onClose = std::move(onClose)] {
      if (onClose) onClose();
    });
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), AppColors::black());
  }
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    // Keeps the button 8 from the top and right edges: at a width of 400 it stands at x = 400 - 32
    // - 8 = 360.
    m_square->move(width() - m_square->width() - 8, 8);
  }

 private:
  DecoratedBox* m_square;
  IconButton* m_close;
};

}  // namespace

LibraryEmbeddedViews::~LibraryEmbeddedViews() = default;

LibraryEmbeddedViews& LibraryEmbeddedViews::instance() { return s_views.get(); }

void LibraryEmbeddedViews::install(std::unique_ptr<LibraryEmbeddedViews> views) {
  s_views.install(std::move(views));
}

void LibraryEmbeddedViews::resetForTesting() { s_views.reset(); }

// The widget comes without a parent, so the caller has to place it in one or delete it.
QWidget* StandInEmbeddedViews::createVocabularyPanel(const VocabularyPanelArgs&) { return new StandInPanel; }

void StandInEmbeddedViews::setPanelVideos(QWidget*, const QList<Video>&) {}

QWidget* StandInEmbeddedViews::createClipPlayer(const ClipPlayerArgs& args) {
  return new StandInPlayer(args.onClose);
}
