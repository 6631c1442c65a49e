#include "ui/library/folder_detail_content.h"

#include "core/library/move_clipboard.h"
#include "ui/kit/icon_view.h"
#include "ui/kit/progress_ring.h"
#include "ui/kit/styled_button.h"
#include "ui/kit/text_view.h"
#include "ui/kit/window_metrics.h"
#include "ui/library/card_grid.h"
#include "ui/library/folder_card.h"
#include "ui/library/folder_detail_screen.h"
#include "ui/library/library_embedded_views.h"
#include "ui/library/library_layout.h"
#include "ui/library/move_clipboard_banner.h"
#include "ui/library/move_drop_cell.h"
#include "ui/library/video_card.h"
#include "ui/shell/main_navigation_shell.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/app_theme.h"
#include "ui/theme/text_styles.h"

#include <QEasingCurve>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>

namespace {

constexpr QMargins kGridInsets{0, 0, 0, 0};

// The panel's place: a dark ground under the panel or the message.
class FolderPanelHost final : public QWidget {
 public:
  explicit FolderPanelHost(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("folder-panel-host"));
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
    painter.fillRect(rect(), AppColors::schemeBackground().darker(140));
  }
  void resizeEvent(QResizeEvent*) override {
    if (m_content) m_content->setGeometry(rect());
  }

 private:
  QPointer<QWidget> m_content;
};

// Keeps the banner along the bottom edge of the grid area.
class FolderGridArea final : public QWidget {
 public:
  explicit FolderGridArea(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("folder-grid-area"));
  }
  QList<QWidget*> fill;
  QWidget* bottom = nullptr;
  void relayout() {
    for (QWidget* widget : std::as_const(fill)) widget->setGeometry(rect());
    if (bottom) {
      // Above the floating bottom navigation, which covers the page's foot.
      const int h = bottom->sizeHint().height();
      bottom->setGeometry(0, height() - h - mainNavigationBottomInsetOf(this), width(), h);
      bottom->raise();
    }
  }

 protected:
  void resizeEvent(QResizeEvent*) override { relayout(); }
  // The banner asks for another height as it appears.
  bool event(QEvent* event) override {
    if (event->type() == QEvent::LayoutRequest) relayout();
    return QWidget::event(event);
  }
};

}  // namespace

FolderDetailContent::FolderDetailContent(FolderDetailViewModel* vm, FolderDetailScreen* screen,
                                         QWidget* parent)
    : QWidget(parent), m_vm(vm), m_screen(screen) {
  setObjectName(QStringLiteral("folder-content"));
  auto* area = new FolderGridArea(this);
  m_gridArea = area;
  m_grid = new CardGrid(area);
  m_grid->setObjectName(QStringLiteral("folder-grid"));
  m_grid->setAspectRatio(1.2);
  m_grid->setColumnRule([this](int) { return AppTheme::gridColumnCount(windowWidthOf(this)); });
  m_grid->setCellBuilder([this](int index) { return buildCell(index); });
  m_grid->refreshIndicator()->setStrokeWidth(2.5);
  connect(m_grid, &CardGrid::refreshRequested, m_vm, &FolderDetailViewModel::loadFolderData);
  m_empty = buildEmptyView();
  m_empty->setParent(area);
  const QString title = m_vm->folder() ? m_vm->folder()->title : QStringLiteral("this folder");
  m_banner = new MoveClipboardBanner(
      QStringLiteral("library"), m_vm->folderId(), title,
      [vm = m_vm] { return vm->_moveClipboardItemHere(); }, area);
  area->fill = {m_grid, m_empty};
  area->bottom = m_banner;
  connect(&MoveClipboardController::instance(), &MoveClipboardController::changed, this, [this, area] {
    applyCutState();
    // The banner's height changes as it appears.
    area->relayout();
  });

  m_panelHost = new FolderPanelHost(this);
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

QWidget* FolderDetailContent::buildEmptyView() {
  auto* view = new QWidget;
  view->setObjectName(QStringLiteral("folder-empty"));
  auto* column = new QVBoxLayout(view);
  column->setSpacing(12);
  column->addStretch();
  column->addWidget(new IconView(QStringLiteral("round/folder"), AppColors::mutedText(), 64), 0,
                    Qt::AlignHCenter);
  auto* title = new TextView(QStringLiteral("This folder is empty"),
                             TextStyles::titleMedium().withColor(AppColors::secondaryText()));
  title->setObjectName(QStringLiteral("folder-empty-text"));
  title->setAlignment(Qt::AlignHCenter);
  column->addWidget(title, 0, Qt::AlignHCenter);
  column->addSpacing(8);
  auto* row = new QHBoxLayout;
  row->setSpacing(12);
  row->addStretch();
  auto* create = new StyledButton(AppTheme::primaryButtonStyle(), QStringLiteral("Create Subfolder"));
  create->setObjectName(QStringLiteral("folder-empty-create"));
  create->setIconName(QStringLiteral("round/create_new_folder"));
  connect(create, &StyledButton::clicked, this, [this] {
    m_screen->launchTask(m_screen->_createSubfolder(m_vm->folderId()), QStringLiteral("create subfolder"));
  });
  auto* add = new StyledButton(AppTheme::primaryButtonStyle(), QStringLiteral("Add Video"));
  add->setObjectName(QStringLiteral("folder-empty-add-video"));
  add->setIconName(QStringLiteral("round/add"));
  connect(add, &StyledButton::clicked, this, [this] {
    m_screen->launchTask(m_screen->_addVideo(m_vm->folderId()), QStringLiteral("add video"));
  });
  row->addWidget(create);
  row->addWidget(add);
  row->addStretch();
  column->addLayout(row);
  column->addStretch();
  return view;
}

QWidget* FolderDetailContent::buildCell(int index) {
  if (index < 0 || index >= m_items.size()) return nullptr;
  const FolderItem& item = m_items.at(index);
  MoveDropCell::Params cell;
  cell.feedbackSize = kFeedbackSize;
  cell.keepGrabPoint = true;
  QString id;
  if (item.folder) {
    const TeacherFolder folder = *item.folder;
    id = folder.id;
    FolderCard::Params card;
    card.folder = folder;
    card.videoCount = item.videoCount.value_or(0);
    card.subfolderCount = item.subfolderCount.value_or(0);
    card.style = FolderCard::Style::folderScreen;
    card.onOpen = [this, folder] { m_screen->_openSubfolder(folder); };
    card.onMenu = [this, folder](const QString& value) { m_screen->onSubfolderMenu(folder, value); };
    cell.card = new FolderCard(std::move(card));
    cell.payload = moveDragPayload(MoveClipboardItemType::folder, folder.id);
    cell.dropFolderId = folder.id;
    cell.onDrop = [this, fid = folder.id](const QString& payload) { m_vm->dropOnFolder(payload, fid); };
  } else if (item.video) {
    const Video video = *item.video;
    id = video.id;
    VideoCard::Params card;
    card.video = video;
    card.onOpen = [this, vid = video.id] { m_screen->_openVideo(vid); };
    card.onMenu = [this, video](const QString& value) { m_screen->onVideoMenu(video, value); };
    cell.card = new VideoCard(std::move(card));
    cell.payload = moveDragPayload(MoveClipboardItemType::video, video.id);
  } else {
    return nullptr;
  }
  auto* widget = new MoveDropCell(std::move(cell));
  widget->setCut(MoveClipboardController::instance().isCut(id));
  return widget;
}

void FolderDetailContent::applyCutState() {
  const auto& clipboard = MoveClipboardController::instance();
  for (int i = 0; i < m_grid->count() && i < m_items.size(); ++i) {
    auto* cell = qobject_cast<MoveDropCell*>(m_grid->cellAt(i));
    if (!cell) continue;
    const FolderItem& item = m_items.at(i);
    cell->setCut(clipboard.isCut(item.folder ? item.folder->id : item.video->id));
  }
}

void FolderDetailContent::rebuildGrid() {
  m_items = m_vm->items();
  const bool empty = m_items.isEmpty();
  m_banner->setTarget(m_vm->folderId(),
                      m_vm->folder() ? m_vm->folder()->title : QStringLiteral("this folder"));
  m_grid->setPadding(mainNavigationScrollPadding(this, kGridInsets));
  m_grid->reset(int(m_items.size()));
  m_grid->setVisible(!empty);
  m_empty->setVisible(empty);
}

QWidget* FolderDetailContent::panelArea() const { return m_panel ? m_panel.data() : m_noVideos.data(); }

bool FolderDetailContent::isWide() const { return libraryLayoutFor(windowWidthOf(this), height()).wide; }

int FolderDetailContent::panelFullExtent() const {
  const LibraryLayout layout = libraryLayoutFor(windowWidthOf(this), height());
  return layout.wide ? layout.panelWidth : layout.panelHeight;
}

void FolderDetailContent::sync() {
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

void FolderDetailContent::animatePanelTo(qreal target) {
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

void FolderDetailContent::syncPanel() {
  const bool needed = m_target > 0 || m_extent > 0;
  auto* host = static_cast<FolderPanelHost*>(m_panelHost);
  if (!needed) {
    // Hidden: the panel's state goes with it.
    delete m_panel;
    delete m_noVideos;
    m_panelHost->hide();
    return;
  }
  m_panelHost->show();
  if (m_vm->videos().isEmpty()) {
    delete m_panel;
    if (!m_noVideos) {
      m_noVideos = new NoVideosMessage(QStringLiteral("No videos in this folder"));
      host->setContent(m_noVideos);
    }
    return;
  }
  delete m_noVideos;
  if (!m_panel) {
    VocabularyPanelArgs args;
    args.key = QStringLiteral("folder-vocabulary-panel");
    args.videos = m_vm->videos();
    args.onNavigate = [vm = QPointer(m_vm)](const Video& video, double start, const QString& word) {
      if (vm) vm->openClip(video, start, word);
    };
    m_panel = LibraryEmbeddedViews::instance().createVocabularyPanel(args);
    if (m_panel->objectName().isEmpty()) m_panel->setObjectName(QStringLiteral("folder-vocabulary-panel"));
    host->setContent(m_panel);
  } else {
    LibraryEmbeddedViews::instance().setPanelVideos(m_panel, m_vm->videos());
  }
}

void FolderDetailContent::syncClip() {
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

void FolderDetailContent::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  place();
}

void FolderDetailContent::place() {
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
