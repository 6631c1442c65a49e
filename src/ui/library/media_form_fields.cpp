/*
 * Lays out a thumbnail box with a title and a description field and tells the parent how high the
 * block is at a given width. place() sets the geometry by hand and heightForWidth() computes the
 * height of the same two arrangements, so both must keep using the same threshold, box sizes and
 * gaps. The children are built once; afterwards setThumbnail() changes the picture and each resize
 * places the box and fields again.
 */
#include "ui/library/media_form_fields.h"

#include "ui/kit/form_fields.h"
#include "ui/kit/text_bar.h"
#include "ui/kit/text_controller.h"
#include "ui/library/thumbnail_picker_box.h"

#include <QPlainTextEdit>
#include <QResizeEvent>
#include <QScrollBar>
#include <QVBoxLayout>

#include <cmath>

namespace {
// The box is square, so one number serves as its width and height; the gap lies between it and the
// fields.
constexpr int kWideBox = 200;
constexpr int kWideGap = 24;
constexpr int kNarrowBox = 160;
constexpr int kNarrowGap = 16;
constexpr int kFieldGap = 16;
}  // namespace

// The argument is moved into m_params before the body runs, so the body must read m_params and not
// params.
MediaFormFields::MediaFormFields(Params params, QWidget* parent)
    : QWidget(parent), m_params(std::move(params)) {
  setObjectName(QStringLiteral("media-form-fields"));
  m_box = new ThumbnailPickerBox({.thumbnailFile = m_params.thumbnailFile,
                                  .thumbnailUrl = m_params.thumbnailUrl,
                                  .processing = m_params.processing,
                                  .onPick = m_params.onPick,
                                  .onRemove = m_params.onRemove},
                                 this);

  m_fields = new QWidget(this);
  auto* column = new QVBoxLayout(m_fields);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  m_title = new TextBar({.label = QStringLiteral("Title *"),
                         .maxLength = m_params.titleMaxLength,
                         .hint = m_params.titleHint,
                         .autofocus = true,
                         .maxLines = 1,
                         .viewId = QStringLiteral("media-title")},
                        m_fields);
  m_description = new TextBar({.label = QStringLiteral("Description"),
                               .maxLength = m_params.descriptionMaxLength,
                               .hint = m_params.descriptionHint,
                               .maxLines = 0,
                               .expands = true,
                               .multilineKeyboard = true,
                               .alignLabelWithHint = true,
                               .viewId = QStringLiteral("media-description")},
                              m_fields);
  column->addWidget(m_title);
  column->addSpacing(kFieldGap);
  // The stretch gives the description all the height of the block that the title and the gap leave
  // over.
  column->addWidget(m_description, 1);
  if (m_params.titleController) bindField(m_title->field(), m_params.titleController);
  if (m_params.descriptionController) bindField(m_description->field(), m_params.descriptionController);
  if (QScrollBar* bar = descriptionScrollBar())
    bar->setObjectName(QStringLiteral("media-description-scroll"));

  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  // Sets m_wide and the geometry for the present size, before any resize event arrives.
  place();
}

// The values are copied into m_params first and moved into the box last; the other way round,
// m_params would keep moved-from strings.
void MediaFormFields::setThumbnail(std::optional<QString> file, std::optional<QString> url, bool processing) {
  m_params.thumbnailFile = file;
  m_params.thumbnailUrl = url;
  m_params.processing = processing;
  m_box->setThumbnail(std::move(file), std::move(url), processing);
}

// Null when the description field has no plain text edit behind it; callers must check.
QScrollBar* MediaFormFields::descriptionScrollBar() const {
  QPlainTextEdit* edit = m_description->field()->plainTextEdit();
  return edit ? edit->verticalScrollBar() : nullptr;
}

int MediaFormFields::heightForWidth(int width) const {
  // Layouts ask with the width they offer, which a width limit may cut.
  width = std::min(width, maximumWidth());
  // Rounded up, here and in place(), so that a fractional block height loses nothing.
  const int block = static_cast<int>(std::ceil(m_params.blockHeight));
  // Side by side the taller part counts, stacked the heights add up. With a block of 200, a width
  // of 640 needs 200 and a width of 400 needs 160 + 16 + 200 = 376.
  if (width >= kWideFrom) return std::max(block, kWideBox);
  return kNarrowBox + kNarrowGap + block;
}

QSize MediaFormFields::sizeHint() const { return QSize(640, heightForWidth(640)); }

// The narrowest form is the column at the width of its box.
QSize MediaFormFields::minimumSizeHint() const { return QSize(kNarrowBox, heightForWidth(kNarrowBox)); }

void MediaFormFields::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  place();
}

void MediaFormFields::place() {
  const int block = static_cast<int>(std::ceil(m_params.blockHeight));
  m_wide = width() >= kWideFrom;
  if (m_wide) {
    m_box->setGeometry(0, 0, kWideBox, kWideBox);
    // At a width of 640 the fields start at 224 and are 640 - 200 - 24 = 416 wide.
    m_fields->setGeometry(kWideBox + kWideGap, 0, std::max(0, width() - kWideBox - kWideGap), block);
  } else {
    // Centred: at a width of 400 the box starts at x = 120.
    m_box->setGeometry((width() - kNarrowBox) / 2, 0, kNarrowBox, kNarrowBox);
    m_fields->setGeometry(0, kNarrowBox + kNarrowGap, width(), block);
  }
}
