#pragma once

// The dialog that shows the service's own AI answering a question about a
// word or phrase: a spinner, then the answer drawn from Markdown, or the
// failure with "Try again".

#include "ui/kit/app_dialog.h"

class AskAiDialogState;
class CrossFadeSwitcher;

class AskAiDialog final : public AppDialog {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(AskAiDialog)

 public:
  // `maxHeight`: the most the dialog may take (0.86 of the window's height).
  AskAiDialog(const QString& text, const QString& category, double maxHeight, QWidget* parent = nullptr);

  AskAiDialogState* state() const { return m_state; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  enum class Face { none, loading, answer, error };
  void showState();
  void requestPlacement();
  QWidget* loadingFace() const;
  QWidget* answerFace();
  QWidget* errorFace();

  AskAiDialogState* m_state;
  CrossFadeSwitcher* m_faces;
  Face m_face = Face::none;
};
