/*
 * A dialog for the links through which MCP clients connect: the user creates one and copies its
 * URL, sees the list, or disconnects one. The model holds the state and is handed the work as
 * coroutines through launch(); the widgets send it input and draw what it reports. Each `changed`
 * signal leads to redraw(), which updates the URL box, the error and the actions, then builds the
 * list anew. Confirming a revocation comes back to the dialog through a callback.
 */
#include "ui/practice/mcp_token_dialog.h"

#include "core/ai_cards/ai_suggested_card.h"
#include "core/base/dialog_task.h"
#include "ui/kit/form_fields.h"
#include "ui/kit/glass_notification.h"
#include "ui/kit/icon_button.h"
#include "ui/kit/icon_view.h"
#include "ui/kit/progress_ring.h"
#include "ui/kit/styled_button.h"
#include "ui/kit/text_view.h"
#include "ui/practice/mcp_token_dialog_model.h"
#include "ui/practice/practice_list.h"
#include "ui/practice/suggested_cards_icons.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/app_theme.h"
#include "ui/theme/text_styles.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

constexpr int kListMaxHeight = 220;

// Called for the base class, before the constructor's body runs, so the icons are requested ahead
// of the dialog that shows one. The child is an empty widget that the constructor fills afterwards
// through child().
AppDialog::Params dialogParams() {
  ensureSuggestedCardsIcons();
  AppDialog::Params params;
  params.title = QStringLiteral("Connect an AI chat");
  params.subtitle = QStringLiteral("Manage links for external MCP clients");
  params.icon = QStringLiteral("round/hub");
  params.child = new QWidget;
  params.dismissible = true;
  params.scrollable = true;
  params.width = 520;
  return params;
}

// The tinted, outlined box of the connection URL.
class UrlBox final : public QWidget {
 public:
  UrlBox() { setObjectName(QStringLiteral("mcp-url-box")); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(AppColors::withOpacity(AppColors::primary(), 0.5), 1));
    painter.setBrush(AppColors::withOpacity(AppColors::primary(), 0.10));
    // Half a pixel in on each side, the one-pixel outline falls on pixel centres and is not cut
    // off at the widget's edge.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
  }
};

class Divider final : public QWidget {
 public:
  Divider() { setFixedHeight(1); }

 protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), AppColors::hairline()); }
};

// Replaces only the family, by the system's fixed-width font; the size and the rest of the style
// stay.
TextStyle monospace(TextStyle style) {
  style.family = QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
  return style;
}

}  // namespace

McpTokenDialog::McpTokenDialog(QWidget* parent)
    : AppDialog(dialogParams(), parent), m_model(new McpTokenDialogModel(this)) {
  setObjectName(QStringLiteral("mcp-token-dialog"));
  auto* column = new QVBoxLayout(child());
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  auto* instructions = new TextView(
      QStringLiteral(
          "Create a link, then paste the URL into ChatGPT (Settings → Apps → Connectors → Create) or "
          "another MCP client. The AI can then suggest flashcards that you review here."),
      TextStyles::bodySmall().withColor(AppColors::secondaryText()));
  instructions->setWordWrap(true);
  column->addWidget(instructions);
  column->addWidget(buildUrlBox());

  AppTextField::Options options;
  options.label = QStringLiteral("Name (e.g. ChatGPT)");
  m_name = new AppTextField(options);
  m_name->setObjectName(QStringLiteral("mcp-token-name"));
  column->addWidget(m_name);
  // The name lives in both the field and the model: typing passes it on, and the model's
  // nameCleared empties the field in turn.
  connect(m_name, &AppTextField::textChanged, m_model, &McpTokenDialogModel::setName);
  connect(m_name, &AppTextField::submitted, this,
          [this] { m_model->launch(m_model->_createToken(), QStringLiteral("create link")); });
  connect(m_model, &McpTokenDialogModel::nameCleared, m_name, &AppTextField::clear);

  // The list has a holder and a layout of its own, so rebuildList() can clear it without touching
  // the widgets above.
  auto* listHolder = new QWidget;
  m_listArea = new QVBoxLayout(listHolder);
  m_listArea->setContentsMargins(0, 0, 0, 0);
  column->addWidget(listHolder);

  // The model gets the question as a callback. The lambda is not itself a coroutine: it hands back
  // the task of confirmRevoke(), which has its own copy of the link.
  m_model->setConfirmRevoke([this](MCPLinkToken link) { return confirmRevoke(std::move(link)); });
  connect(m_model, &McpTokenDialogModel::changed, this, &McpTokenDialog::redraw);
  connect(m_model, &McpTokenDialogModel::noticeRequested, this,
          [this](const QString& message) { GlassNotification::show(this, message); });
  // Started only after the model's signals are connected, so none that it emits at once is lost.
  // The redraw() after it draws the first state even when none is emitted.
  m_model->start();
  redraw();
}

McpTokenDialog::~McpTokenDialog() = default;

// Builds the box hidden; redraw() shows it once the model has a created link. The URL can be
// selected by mouse and keyboard, while Copy goes through the model rather than reading the label.
QWidget* McpTokenDialog::buildUrlBox() {
  auto* box = new UrlBox;
  m_urlBox = box;
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(12, 12, 12, 12);
  row->setSpacing(8);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(4);
  texts->addWidget(new TextView(QStringLiteral("Connection URL (shown only once):"),
                                TextStyles::labelMedium().withColor(AppColors::secondaryText())));
  m_url = new QLabel;
  m_url->setObjectName(QStringLiteral("mcp-url"));
  // Plain text keeps QLabel from guessing the format and reading the URL as rich text.
  m_url->setTextFormat(Qt::PlainText);
  m_url->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  m_url->setWordWrap(true);
  m_url->setFont(monospace(TextStyles::bodySmall()).font());
  // The label would otherwise announce its text, the credential.
  m_url->setAccessibleName(QStringLiteral("Connection URL"));
  texts->addWidget(m_url);
  row->addLayout(texts, 1);
  auto* copy = new StyledButton(AppTheme::textButtonStyle(), QStringLiteral("Copy"));
  copy->setObjectName(QStringLiteral("mcp-url-copy"));
  copy->setIconName(QStringLiteral("round/content_copy"), 16);
  connect(copy, &QAbstractButton::clicked, m_model, &McpTokenDialogModel::copyUrl);
  row->addWidget(copy, 0, Qt::AlignVCenter);
  box->hide();
  return box;
}

// Brings the widgets in line with the model, and needs them all built first. The URL, the error
// and the actions are set only where they differ from what is shown; the list is rebuilt each
// time.
void McpTokenDialog::redraw() {
  m_urlBox->setVisible(m_model->hasCreatedLink());
  if (m_model->hasCreatedLink() && m_url->text() != m_model->createdUrl())
    m_url->setText(m_model->createdUrl());
  if (params().errorText != m_model->errorText()) setErrorText(m_model->errorText());
  // With both flags equal to those last shown, the actions need no change. m_actionsBuilt forces
  // the first pass, when the remembered flags stand for nothing yet.
  if (m_actionsBuilt && m_shownCreating == m_model->isCreating() && m_shownCanCreate == m_model->canCreate()) {
    rebuildList();
    return;
  }
  m_actionsBuilt = true;
  m_shownCreating = m_model->isCreating();
  m_shownCanCreate = m_model->canCreate();
  AppDialogAction close{.key = QStringLiteral("mcp-close"),
                        .label = QStringLiteral("Close"),
                        .onPressed = [this] { closeAppDialog(this); }};
  // The action keeps its handler while a link is being created, the state isLoading reports; the
  // handler is empty only when the model neither can create nor is creating.
  AppDialogAction create{
      .key = QStringLiteral("mcp-create"),
      .label = QStringLiteral("Create"),
      .icon = QStringLiteral("round/add_link"),
      .onPressed = m_model->canCreate() || m_model->isCreating()
                       ? std::function<void()>([this] {
                           m_model->launch(m_model->_createToken(), QStringLiteral("create link"));
                         })
                       : std::function<void()>(),
      .isPrimary = true,
      .isLoading = m_model->isCreating()};
  setActions({close, create});
  rebuildList();
}

// Shows one of four views, tested in this order: loading, failure, no links, rows. The order
// matters: an empty list means "No links yet." only once loading is over and has not failed.
void McpTokenDialog::rebuildList() {
  clearPracticeLayout(m_listArea);
  if (m_model->isLoading()) {
    auto* spinner = new ProgressRing(32, 3, AppColors::primary());
    spinner->setObjectName(QStringLiteral("mcp-links-spinner"));
    m_listArea->addWidget(spinner, 0, Qt::AlignHCenter);
    return;
  }
  if (m_model->listFailed()) {
    m_listArea->addWidget(buildListFailure());
    return;
  }
  if (m_model->links().isEmpty()) {
    auto* none = new TextView(QStringLiteral("No links yet."),
                              TextStyles::bodyMedium().withColor(AppColors::secondaryText()));
    none->setObjectName(QStringLiteral("mcp-links-empty"));
    none->setAlignment(Qt::AlignHCenter);
    m_listArea->addWidget(none);
    return;
  }
  auto* rows = new QWidget;
  auto* column = new QVBoxLayout(rows);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  for (qsizetype i = 0; i < m_model->links().size(); ++i) {
    if (i > 0) column->addWidget(new Divider);
    column->addWidget(buildRow(m_model->links().at(i)));
  }
  QScrollArea* list = practiceScrollList(QStringLiteral("mcp-links-list"), rows);
  list->setMaximumHeight(kListMaxHeight);
  // As high as its rows up to the limit, then it scrolls: rows of 90 in all give 90, rows of 400
  // give 220.
  list->setFixedHeight(std::min(kListMaxHeight, rows->sizeHint().height()));
  m_listArea->addWidget(list);
}

QWidget* McpTokenDialog::buildListFailure() {
  auto* view = new QWidget;
  view->setObjectName(QStringLiteral("mcp-links-failure"));
  auto* column = new QVBoxLayout(view);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  auto* text = new TextView(QStringLiteral("The links could not be read."),
                            TextStyles::bodyMedium().withColor(AppColors::secondaryText()));
  text->setAlignment(Qt::AlignHCenter);
  column->addWidget(text);
  auto* retry = new StyledButton(AppTheme::textButtonStyle(), QStringLiteral("Try again"));
  retry->setObjectName(QStringLiteral("mcp-links-retry"));
  // Runs the load anew; this failure view goes at the next rebuildList().
  connect(retry, &StyledButton::clicked, this,
          [this] { m_model->launch(m_model->_loadTokens(), QStringLiteral("load links")); });
  column->addWidget(retry, 0, Qt::AlignHCenter);
  return view;
}

// A revoked link keeps its row, with the icon in the disabled colour and no Disconnect button.
QWidget* McpTokenDialog::buildRow(const MCPLinkToken& link) {
  auto* row = new QWidget;
  row->setObjectName(QStringLiteral("mcp-link-row"));
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(4, 6, 4, 6);
  layout->setSpacing(16);
  const bool revoked = link.revokedAt.has_value();
  layout->addWidget(new IconView(revoked ? QStringLiteral("round/link_off") : QStringLiteral("round/link"),
                                 revoked ? AppColors::disabled() : AppColors::primary(), 24),
                    0, Qt::AlignVCenter);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  auto* label = new TextView(link.label, TextStyles::bodyLarge().primary());
  label->setObjectName(QStringLiteral("mcp-link-label"));
  label->setMaxLines(1);
  texts->addWidget(label);
  auto* subtitle = new TextView(McpTokenDialogModel::rowSubtitle(link),
                                TextStyles::bodySmall().withColor(AppColors::secondaryText()));
  subtitle->setObjectName(QStringLiteral("mcp-link-subtitle"));
  texts->addWidget(subtitle);
  layout->addLayout(texts, 1);
  if (!revoked) {
    auto* disconnect = new IconButton(QStringLiteral("round/delete"), QStringLiteral("Disconnect"));
    disconnect->setObjectName(QStringLiteral("mcp-link-disconnect"));
    // The handler holds a copy of the link, as `link` refers into the model's list, which may have
    // changed before the click.
    connect(disconnect, &IconButton::clicked, this,
            [this, link] { m_model->launch(m_model->_revoke(link), QStringLiteral("disconnect link")); });
    layout->addWidget(disconnect, 0, Qt::AlignVCenter);
  }
  return row;
}

// Asks before a link is revoked. `link` is taken by value because the coroutine is suspended while
// the dialog is open, and a reference could be left dangling by then.
DialogTask<bool> McpTokenDialog::confirmRevoke(MCPLinkToken link) {
  auto* content = new TextView(QStringLiteral("The connected AI chat will immediately lose access."),
                               TextStyles::bodyMedium().withColor(AppColors::secondaryText()));
  content->setWordWrap(true);
  AppDialog::Params params;
  params.title = QStringLiteral("Disconnect '") + link.label + QStringLiteral("'?");
  params.icon = QStringLiteral("round/link_off");
  params.child = content;
  params.dismissible = true;
  params.scrollable = true;
  params.width = 520;
  auto* dialog = new AppDialog(std::move(params));
  dialog->setObjectName(QStringLiteral("mcp-disconnect-dialog"));
  // The second argument of closeAppDialog() is the answer that the co_await below receives.
  dialog->setActions({{.key = QStringLiteral("mcp-disconnect-cancel"),
                       .label = QStringLiteral("Cancel"),
                       .onPressed = [dialog] { closeAppDialog(dialog, false); }},
                      {.key = QStringLiteral("mcp-disconnect-confirm"),
                       .label = QStringLiteral("Disconnect"),
                       .icon = QStringLiteral("round/link_off"),
                       .onPressed = [dialog] { closeAppDialog(dialog, true); },
                       .isPrimary = true,
                       .isDestructive = true}});
  auto showing = showAppDialog<bool>(this, dialog);
  const std::optional<bool> answer = co_await showing;
  // Closing the dialog without a choice gives no answer, which counts as Cancel: only the
  // Disconnect action yields true.
  co_return answer.value_or(false);
}

// Completes when the dialog is closed. There is no result to pass on, as links are created and
// revoked while it is open.
DialogTask<void> showMcpTokenDialog(QWidget* context) {
  auto showing = showAppDialogRaw(context, new McpTokenDialog);
  co_await showing;
}
