#include "ui/library/library_content.h"

#include "core/library/move_clipboard.h"
#include "ui/kit/icon_view.h"
#include "ui/kit/styled_button.h"
#include "ui/kit/text_view.h"
#include "ui/kit/window_metrics.h"
#include "ui/library/card_grid.h"
#include "ui/library/folder_card.h"
#include "ui/library/library_embedded_views.h"
#include "ui/library/library_layout.h"
#include "ui/library/move_clipboard_banner.h"
#include "ui/library/move_drop_cell.h"
#include "ui/library/my_library_screen.h"
#include "ui/library/my_library_view_model.h"
#include "ui/shell/main_navigation_shell.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/app_theme.h"
#include "ui/theme/text_styles.h"

#include <QEasingCurve>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>

namespace {

constexpr QMargins kGridInsets{16, 16, 16, 16};

// The panel's place: a near-black ground under the panel or the message.
class PanelHost final : public QWidget {
 public:
  explicit PanelHost(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("library-panel-host"));
  }
  void setContent(QWidget* content) {
    m_content = content;
    if (content) {
      content->setParent(this);
      content->setGeometry(rect());
      content->show();
    }
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), AppColors::schemeBackground());
  }
  void resizeEvent(QResizeEvent*) override {
    if (m_content) m_content->setGeometry(rect());
  }

 private:
  QPointer<QWidget> m_content;
};

// Keeps the banner along the bottom edge of the grid area.
class GridArea final : public QWidget {
 public:
  explicit GridArea(QWidget* parent) : QWidget(parent) { setObjectName(QStringLiteral("library-grid-area")); }
  QList<QWidget*> fill;
  QWidget* bottom = nullptr;

  void place() {
    for (QWidget* widget : std::as_const(fill)) widget->setGeometry(rect());
    if (bottom) {
      // Above the floating bottom navigation, which covers the page's foot.
      const int h = bottom->sizeHint().height();
      bottom->setGeometry(0, height() - h - mainNavigationBottomInsetOf(this), width(), h);
      bottom->raise();
    }
  }

 protected:
  void resizeEvent(QResizeEvent*) override { place(); }
  // The banner asks for another height as it appears.
  bool event(QEvent* event) override {
    if (event->type() == QEvent::LayoutRequest) place();
    return QWidget::event(event);
  }
};

}  // namespace

LibraryContent::LibraryContent(MyLibraryViewModel* vm, MyLibraryScreen* screen, QWidget* parent)
    : QWidget(parent), m_vm(vm), m_screen(screen) {
  setObjectName(QStringLiteral("library-content"));
  auto* area = new GridArea(this);
  m_gridArea = area;
  m_grid = new CardGrid(area);
  m_grid->setAspectRatio(1.2);
  // The columns follow the window's width, as the cards of every screen do.
  m_grid->setColumnRule([this](int) { return AppTheme::gridColumnCount(windowWidthOf(this)); });
  m_grid->setCellBuilder([this](int index) { return buildCell(index); });
  connect(m_grid, &CardGrid::refreshRequested, m_vm, &MyLibraryViewModel::loadData);
  m_empty = buildEmptyView();
  m_empty->setParent(area);
  m_banner = new MoveClipboardBanner(
      QStringLiteral("library"), std::nullopt, QStringLiteral("Library"),
      [vm = m_vm] { return vm->_moveClipboardItemHere(); }, area);
  area->fill = {m_grid, m_empty};
  area->bottom = m_banner;
  connect(&MoveClipboardController::instance(), &MoveClipboardController::changed, this,
          &LibraryContent::applyCutState);
  // After the banner (connected first) has followed the clipboard.
  connect(&MoveClipboardController::instance(), &MoveClipboardController::changed, area, &GridArea::place);

  m_panelHost = new PanelHost(this);
  m_panelHost->hide();
  m_animation = new QVariantAnimation(this);
  m_animation->setDuration(kPanelAnimationMs);
  m_animation->setEasingCurve(QEasingCurve::InOutCubic);
  connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    m_extent = value.toReal();
    place();
  });
  connect(m_animation, &QVariantAnimation::finished, this, [this] {
    m_extent = m_target;
    syncPanel();
    place();
  });
  rebuildGrid();
  sync();
}

QWidget* LibraryContent::buildEmptyView() {
  auto* view = new QWidget;
  view->setObjectName(QStringLiteral("library-empty"));
  auto* column = new QVBoxLayout(view);
  column->setSpacing(12);
  column->addStretch();
  auto* icon = new IconView(QStringLiteral("round/folder"), AppColors::mutedText(), 96);
  column->addWidget(icon, 0, Qt::AlignHCenter);
  auto* title = new TextView(QStringLiteral("Your library is empty"),
                             TextStyles::headlineSmall().withColor(AppColors::white()));
  title->setAlignment(Qt::AlignHCenter);
  column->addWidget(title, 0, Qt::AlignHCenter);
  column->addSpacing(8);
  auto* create = new StyledButton(AppTheme::primaryButtonStyle(), QStringLiteral("Create Your First Folder"));
  create->setObjectName(QStringLiteral("library-create-first-folder"));
  create->setIconName(QStringLiteral("round/create_new_folder"));
  connect(create, &StyledButton::clicked, this, [this] {
    m_screen->launchTask(m_screen->_createFolder(std::nullopt), QStringLiteral("create folder"));
  });
  column->addWidget(create, 0, Qt::AlignHCenter);
  // TextStyle has no italic; a plain label carries the one italic caption.
  const TextStyle captionStyle = TextStyles::bodySmall().withColor(AppColors::secondaryText());
  auto* caption = new QLabel(QStringLiteral("Create a folder to add videos"));
  caption->setObjectName(QStringLiteral("library-empty-caption"));
  caption->setTextFormat(Qt::PlainText);
  QFont italic = captionStyle.font();
  italic.setItalic(true);
  caption->setFont(italic);
  QPalette palette = caption->palette();
  palette.setColor(QPalette::WindowText, captionStyle.color);
  caption->setPalette(palette);
  column->addWidget(caption, 0, Qt::AlignHCenter);
  column->addStretch();
  return view;
}

QWidget* LibraryContent::buildCell(int index) {
  const QList<TeacherFolder>& folders = m_vm->topLevelFolders();
  if (index < 0 || index >= folders.size()) return nullptr;
  const TeacherFolder folder = folders.at(index);
  FolderCard::Params card;
  card.folder = folder;
  card.videoCount = m_vm->videoCount(folder.id);
  card.subfolderCount = m_vm->subfolderCount(folder.id);
  card.onOpen = [this, folder] { m_screen->_openFolder(folder); };
  card.onMenu = [this, folder](const QString& value) { m_screen->onCardMenu(folder, value); };
  MoveDropCell::Params cell;
  cell.card = new FolderCard(std::move(card));
  cell.payload = moveDragPayload(MoveClipboardItemType::folder, folder.id);
  cell.dropFolderId = folder.id;
  cell.onDrop = [this, id = folder.id](const QString& payload) { m_vm->dropOnFolder(payload, id); };
  auto* widget = new MoveDropCell(std::move(cell));
  widget->setCut(MoveClipboardController::instance().isCut(folder.id));
  return widget;
}

void LibraryContent::applyCutState() {
  const auto& clipboard = MoveClipboardController::instance();
  for (int i = 0; i < m_grid->count(); ++i) {
    if (auto* cell = qobject_cast<MoveDropCell*>(m_grid->cellAt(i))) {
      auto* card = qobject_cast<FolderCard*>(cell->card());
      cell->setCut(card && clipboard.isCut(card->folder().id));
    }
  }
}

void LibraryContent::rebuildGrid() {
  const bool empty = m_vm->topLevelFolders().isEmpty();
  m_grid->setPadding(mainNavigationScrollPadding(this, kGridInsets));
  m_grid->reset(int(m_vm->topLevelFolders().size()));
  m_grid->setVisible(!empty);
  m_empty->setVisible(empty);
}

QWidget* LibraryContent::panelArea() const { return m_panel ? m_panel.data() : m_noVideos.data(); }

bool LibraryContent::isWide() const { return libraryLayoutFor(windowWidthOf(this), height()).wide; }

void LibraryContent::sync() {
  syncClip();
  const qreal target = (m_vm->isPanelShown() || m_vm->clip()) ? 1.0 : 0.0;
  if (m_vm->clip()) {
    // Beside the player the panel shows at once.
    m_animation->stop();
    m_target = m_extent = 1.0;
  } else if (target != m_target) {
    animatePanelTo(target);
  }
  syncPanel();
  place();
}

void LibraryContent::animatePanelTo(qreal target) {
  m_target = target;
  m_animation->stop();
  if (!isVisible()) {
    m_extent = target;
    return;
  }
  m_animation->setStartValue(m_extent);
  m_animation->setEndValue(target);
  m_animation->start();
}

void LibraryContent::syncPanel() {
  const bool needed = m_target > 0 || m_extent > 0;
  const bool noVideos = m_vm->videos().isEmpty();
  if (!needed) {
    // Hidden: the panel's state goes with it.
    delete m_panel;
    delete m_noVideos;
    m_panelHost->hide();
    return;
  }
  m_panelHost->show();
  if (noVideos) {
    delete m_panel;
    if (!m_noVideos) {
      m_noVideos = new NoVideosMessage;
      static_cast<PanelHost*>(m_panelHost)->setContent(m_noVideos);
    }
    return;
  }
  delete m_noVideos;
  if (!m_panel) {
    VocabularyPanelArgs args;
    args.key = QStringLiteral("library-vocabulary-panel");
    args.videos = m_vm->videos();
    args.onNavigate = [vm = QPointer(m_vm)](const Video& video, double start, const QString& word) {
      if (vm) vm->openClip(video, start, word);
    };
    m_panel = LibraryEmbeddedViews::instance().createVocabularyPanel(args);
    m_panel->setObjectName(m_panel->objectName().isEmpty() ? QStringLiteral("library-vocabulary-panel")
                                                           : m_panel->objectName());
    static_cast<PanelHost*>(m_panelHost)->setContent(m_panel);
  } else {
    LibraryEmbeddedViews::instance().setPanelVideos(m_panel, m_vm->videos());
  }
}

void LibraryContent::syncClip() {
  const auto& clip = m_vm->clip();
  if (!clip) {
    delete m_player;
    m_playerKey.clear();
    m_gridArea->show();
    return;
  }
  const QString key = m_vm->clipKey();
  if (!m_player || key != m_playerKey) {
    delete m_player;
    ClipPlayerArgs args;
    args.key = key;
    args.video = clip->video;
    args.start = clip->start;
    args.word = clip->word;
    args.onClose = [vm = QPointer(m_vm)] {
      if (vm) vm->closeClip();
    };
    m_player = LibraryEmbeddedViews::instance().createClipPlayer(args);
    m_player->setParent(this);
    m_player->show();
    m_playerKey = key;
  }
  m_gridArea->hide();
}

void LibraryContent::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  place();
}

void LibraryContent::place() {
  const LibraryLayout layout = libraryLayoutFor(windowWidthOf(this), height());
  QRect main = rect();
  QRect panel;
  if (layout.wide) {
    const int w = int(std::round(layout.panelWidth * m_extent));
    main.setWidth(width() - w);
    panel = QRect(width() - w, 0, w, height());
  } else {
    const int h = int(std::round(layout.panelHeight * m_extent));
    main.setHeight(height() - h);
    panel = QRect(0, height() - h, width(), h);
  }
  m_gridArea->setGeometry(main);
  if (m_player) m_player->setGeometry(main);
  m_panelHost->setGeometry(panel);
  m_panelHost->setVisible(m_extent > 0 && (m_panel || m_noVideos));
}
