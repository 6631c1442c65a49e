#pragma once

// One cell of a card grid that can be dragged onto a folder card and, for a
// folder, take such drops: it holds the card, starts the drag (the card's
// picture at 200 by 166.67, 80 % opaque and raised, the cell drawn at 30 %
// meanwhile), draws a 2-pixel blue border while an accepted item hovers,
// and is drawn at 40 % while its item is the one cut for moving.

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QGraphicsOpacityEffect;

class MoveDropCell final : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(MoveDropCell)

 public:
  static constexpr double kDraggingOpacity = 0.3;
  static constexpr double kCutOpacity = 0.4;
  static constexpr double kFeedbackOpacity = 0.8;
  static constexpr QSizeF kFeedbackSize{200, 166.67};

  struct Params {
    QWidget* card = nullptr;  // owned by the cell
    QString payload;          // "folder:<id>" or "video:<id>"
    // A folder card takes drops: its folder's id. None: no drops.
    std::optional<QString> dropFolderId;
    std::function<void(const QString& payload)> onDrop;
    // The raised copy's size (the folder screen's cards are larger).
    QSizeF feedbackSize = kFeedbackSize;
    // The raised copy keeps the point where the card was grabbed (else the
    // pointer holds its centre).
    bool keepGrabPoint = false;
  };

  explicit MoveDropCell(Params params, QWidget* parent = nullptr);

  QWidget* card() const { return m_params.card; }
  const QString& payload() const { return m_params.payload; }
  bool isDropHovered() const { return m_hovered; }
  bool isDragging() const { return m_dragging; }
  void setCut(bool cut);
  bool isCut() const { return m_cut; }
  // Shows or hides the border of an accepted hovering item.
  void setHovered(bool hovered);
  // The opacity the cell is drawn at now.
  double drawnOpacity() const;
  // The picture that follows the pointer during a drag.
  QPixmap dragFeedback() const;
  // Where the pointer holds the raised copy for a grab at `grabAt`.
  QPoint dragHotSpot(const QPoint& grabAt) const;

 Q_SIGNALS:
  // The drag this cell started has ended and the cell is still there.
  void dragFinished();

 protected:
  bool event(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void startDrag();
  void applyOpacity();

  Params m_params;
  QGraphicsOpacityEffect* m_opacity = nullptr;
  std::optional<QPoint> m_pressAt;
  QPoint m_grabAt;
  bool m_dragging = false;
  bool m_deleteAfterDrag = false;
  bool m_hovered = false;
  bool m_cut = false;
  QWidget* m_border = nullptr;
};
