/*
 * Shows a spinner while nobody is signed in, and otherwise a status card above either a Creator
 * Studio button or a form of four contact fields. The panel holds widgets only: typed text goes
 * straight to the model, which answers through signals. Its changed signal leads to rebuild, which
 * replaces the card and sets visibility and labels but leaves the text fields alone; fieldsFilled
 * leads to fillFields, which writes the model's texts into them. Submitting passes the form check
 * here before the model sends anything.
 */
#include "ui/settings/teacher_application_panel.h"

#include "core/routing/router.h"
#include "ui/kit/after_frame.h"
#include "ui/kit/form_fields.h"
#include "ui/kit/glass_notification.h"
#include "ui/kit/icon_view.h"
#include "ui/kit/styled_button.h"
#include "ui/kit/text_view.h"
#include "ui/settings/settings_widgets.h"
#include "ui/settings/teacher_application_panel_model.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/app_theme.h"
#include "ui/theme/text_styles.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

// A named namespace: unity batches join this file with others.
namespace teacher_application_parts {

// The icon points at a string literal, so nobody has to free it or keep it alive.
struct StatusLook {
  const char* icon;
  QColor color;
};

// Takes a state as statusOf returns it. "none", like every other text not listed here, gets the
// school icon in the primary colour.
StatusLook lookOf(const QString& state) {
  if (state == QLatin1String("approved")) return {"round/verified", AppColors::greenAccent()};
  if (state == QLatin1String("pending")) return {"round/hourglass_top", AppColors::amberAccent()};
  if (state == QLatin1String("rejected")) return {"round/info", AppColors::orangeAccent()};
  return {"round/school", AppColors::primary()};
}

using Field = TeacherApplicationPanelModel::Field;

// One row of the table that buildForm turns into a text field; name becomes the widget's object
// name.
struct ContactField {
  Field field;
  const char* label;
  const char* hint;
  const char* icon;
  const char* name;
};

// The order here is the order on the page only. Texts and widgets are stored by the Field value,
// so moving a row doesn't mix them up, but a fifth channel also needs larger arrays, since at()
// throws past the end.
constexpr ContactField kContactFields[] = {
    {Field::instagram, "Instagram", "@username or profile link", "round/photo_camera", "teacher-application-instagram"},
    {Field::telegram, "Telegram", "@username or profile link", "round/send", "teacher-application-telegram"},
    {Field::whatsapp, "WhatsApp", "Phone number or link", "round/chat", "teacher-application-whatsapp"},
    {Field::other, "Other", "Website, portfolio, or another contact method", "round/link",
     "teacher-application-other"},
};

}  // namespace teacher_application_parts

using namespace teacher_application_parts;

// ---- status card

StatusCard::StatusCard(const User& user, QWidget* parent) : QWidget(parent) {
  ensureSettingsIcons();
  setObjectName(QStringLiteral("teacher-application-status"));
  // The user is read once, here. The card doesn't follow later changes; rebuild makes a new one
  // instead.
  const TeacherApplicationPanelModel::Status status = TeacherApplicationPanelModel::statusOf(user);
  m_state = status.state;
  const StatusLook look = lookOf(m_state);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(20, 20, 20, 20);
  row->setSpacing(16);
  m_icon = new IconView(QString::fromLatin1(look.icon), look.color, kIconSize);
  m_icon->setObjectName(QStringLiteral("teacher-application-status-icon"));
  // Keeps the icon level with the title when the text below it is long, as a rejection reason can
  // be.
  row->addWidget(m_icon, 0, Qt::AlignTop);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(6);
  m_title = new TextView(status.title, TextStyles::titleLarge().withColor(AppColors::white()));
  m_title->setObjectName(QStringLiteral("teacher-application-status-title"));
  texts->addWidget(m_title);
  m_text = new TextView(status.text, TextStyles::bodyMedium().withColor(AppColors::secondaryText()));
  m_text->setObjectName(QStringLiteral("teacher-application-status-text"));
  texts->addWidget(m_text);
  row->addLayout(texts, 1);
}

QString StatusCard::title() const { return m_title->text(); }

QString StatusCard::text() const { return m_text->text(); }

void StatusCard::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(AppColors::hairline(), 1));
  painter.setBrush(AppColors::surface());
  // A pen 1 wide is centred on its path, so the half-pixel inset keeps the border sharp and inside
  // the widget: at a width of 100 the path runs from 0.5 to 99.5 and the line covers 0 to 100.
  painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
}

// ---- panel

TeacherApplicationPanel::TeacherApplicationPanel(QWidget* parent)
    : QWidget(parent), m_model(new TeacherApplicationPanelModel(this)) {
  ensureSettingsIcons();
  setObjectName(QStringLiteral("teacher-application-panel"));
  m_stack = new QStackedWidget;
  m_spinner = centredSpinner();
  m_spinner->setObjectName(QStringLiteral("teacher-application-waiting"));
  m_stack->addWidget(m_spinner);
  // Has to come before fillFields and rebuild below, which use the widgets created here.
  m_stack->addWidget(buildContent());
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(m_stack);

  connect(m_model, &TeacherApplicationPanelModel::changed, this, &TeacherApplicationPanel::rebuild);
  connect(m_model, &TeacherApplicationPanelModel::fieldsFilled, this, &TeacherApplicationPanel::fillFields);
  connect(m_model, &TeacherApplicationPanelModel::noticeRequested, this, [this](const QString& text, bool success) {
    GlassNotification::show(this, text, success ? GlassNotificationType::success : GlassNotificationType::error);
  });
  connect(m_model, &TeacherApplicationPanelModel::navigationRequested, this, [this](const QString& location) {
    // Without a router above the panel the request is dropped.
    if (Router* router = Router::of(this)) router->go(location);
  });
  // The model loaded its texts in its own constructor, before the connections above existed, so
  // the first pass is made by hand.
  fillFields();
  rebuild();
}

TeacherApplicationPanel::~TeacherApplicationPanel() = default;

QWidget* TeacherApplicationPanel::buildContent() {
  m_scroll = new QScrollArea;
  m_scroll->setObjectName(QStringLiteral("teacher-application-scroll"));
  m_scroll->setFrameShape(QFrame::NoFrame);
  // The canvas takes the width of the viewport, which matters because the horizontal scroll bar is
  // off.
  m_scroll->setWidgetResizable(true);
  m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  m_scroll->viewport()->setAutoFillBackground(false);
  auto* canvas = new QWidget;
  auto* row = new QHBoxLayout(canvas);
  row->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
  auto* column = new QWidget;
  column->setMaximumWidth(kMaxWidth);
  auto* layout = new QVBoxLayout(column);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(20);
  // Holds the card's place above the button, so that each new card from rebuild lands in the same
  // spot.
  m_cardSlot = new QVBoxLayout;
  m_cardSlot->setContentsMargins(0, 0, 0, 0);
  layout->addLayout(m_cardSlot);
  m_studio = new StyledButton(AppTheme::primaryButtonStyle(), QStringLiteral("Open Creator Studio"));
  m_studio->setObjectName(QStringLiteral("teacher-application-studio"));
  m_studio->setIconName(QStringLiteral("outlined/video_settings"));
  connect(m_studio, &StyledButton::clicked, m_model, &TeacherApplicationPanelModel::openStudio);
  layout->addWidget(m_studio, 0, Qt::AlignLeft);
  layout->addWidget(buildForm());
  layout->addStretch();
  row->addStretch();
  // The column takes all the width up to kMaxWidth, and the stretches on both sides share the
  // rest. In a viewport 1000 wide, 952 remain inside the margins: the column gets 720 and each
  // side 116. At 600 the column simply fills the 552.
  row->addWidget(column, 100);
  row->addStretch();
  m_scroll->setWidget(canvas);
  // setWidget fills the content's background; the cards sit on the page.
  canvas->setAutoFillBackground(false);
  return m_scroll;
}

QWidget* TeacherApplicationPanel::buildForm() {
  m_form = new QWidget;
  m_form->setObjectName(QStringLiteral("teacher-application-form"));
  auto* column = new QVBoxLayout(m_form);
  column->setContentsMargins(0, 4, 0, 0);
  column->setSpacing(16);
  m_heading = new TextView(QString(), TextStyles::titleLarge().bold().withColor(AppColors::white()));
  m_heading->setObjectName(QStringLiteral("teacher-application-heading"));
  column->addWidget(m_heading);
  auto* lead = new TextView(QStringLiteral("Add at least one way for the Quorvane team to review your teacher presence. "
                                           "Approved teachers receive Creator Studio access."),
                            TextStyles::bodyMedium().withColor(AppColors::secondaryText()));
  lead->setObjectName(QStringLiteral("teacher-application-lead"));
  column->addWidget(lead);
  for (const ContactField& entry : kContactFields) {
    AppTextField::Options options;
    options.label = QString::fromLatin1(entry.label);
    options.hint = QString::fromLatin1(entry.hint);
    options.leadingIcon = QString::fromLatin1(entry.icon);
    if (entry.field == Field::other) {
      options.minLines = 1;
      options.maxLines = 3;
    }
    auto* field = new AppTextField(options);
    field->setObjectName(QString::fromLatin1(entry.name));
    // The connection outlives the loop, so the lambda captures this copy of the value.
    const Field which = entry.field;
    connect(field, &AppTextField::textChanged, m_model,
            [this, which](const QString& text) { m_model->setField(which, text); });
    // The rule concerns all four fields together, so it hangs on one of them and the error appears
    // once. The validator ignores its own field's text and asks the model: with only Telegram
    // filled in, the Instagram field passes.
    if (which == Field::instagram) field->setValidator([this](const QString&) { return m_model->contactError(); });
    // A hint to an on-screen keyboard only: any text is taken.
    if (which == Field::whatsapp && field->lineEdit())
      field->lineEdit()->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    m_fields.at(std::size_t(which)) = field;
    column->addWidget(field);
  }
  m_submit = new StyledButton(AppTheme::primaryButtonStyle(), QString());
  m_submit->setObjectName(QStringLiteral("teacher-application-submit"));
  m_submit->setIconName(QStringLiteral("round/send"));
  // Goes through the panel's own submit, because the form check needs the widgets.
  connect(m_submit, &StyledButton::clicked, this, &TeacherApplicationPanel::submit);
  column->addWidget(m_submit, 0, Qt::AlignLeft);
  return m_form;
}

bool TeacherApplicationPanel::isWaiting() const { return m_stack->currentWidget() == m_spinner; }

void TeacherApplicationPanel::fillFields() {
  for (const ContactField& entry : kContactFields) {
    AppTextField* field = m_fields.at(std::size_t(entry.field));
    // Skips a field that already shows the model's text, so one being typed in isn't reset under
    // the user's cursor.
    if (field->text() != m_model->field(entry.field)) field->setText(m_model->field(entry.field));
  }
}

void TeacherApplicationPanel::rebuild() {
  // Comes before the early return but costs nothing without a user: the turn is kept for the first
  // rebuild after a sign-in.
  scheduleRefresh();
  const std::optional<User>& user = m_model->user();
  if (!user) {
    m_stack->setCurrentWidget(m_spinner);
    return;
  }
  // On the first pass this deletes null, which does nothing. Later, deleting the widget also takes
  // it out of the slot's layout.
  delete m_card;
  m_card = new StatusCard(*user);
  m_cardSlot->addWidget(m_card);
  const bool teacher = m_model->isTeacher();
  m_studio->setVisible(teacher);
  // The form is hidden, not destroyed, so its texts and the pointers in m_fields stay valid.
  m_form->setVisible(!teacher);
  m_heading->setText(m_model->formHeading());
  m_submit->setText(m_model->submitLabel());
  m_submit->setLoading(m_model->isSubmitting());
  m_stack->setCurrentWidget(m_scroll);
}

void TeacherApplicationPanel::scheduleRefresh() {
  // rebuild calls this on every change, but the model grants the turn once, so a refresh that
  // itself triggers a rebuild can't start another.
  if (!m_model->takeRefreshTurn()) return;
  // After the panel's first painted frame, and only while it is still shown:
  // a settings page that is never opened reads nothing.
  runAfterNextFrame(this, [panel = QPointer(this)] {
    // The QPointer is null if the panel was destroyed before the frame came.
    if (panel && panel->isVisible()) panel->m_model->refresh();
  });
}

void TeacherApplicationPanel::submit() {
  if (m_model->isSubmitting()) return;
  // Stops here when the validator set in buildForm reports that no contact was given.
  if (!AppForm::validate(m_form)) return;
  m_model->submit();
}
