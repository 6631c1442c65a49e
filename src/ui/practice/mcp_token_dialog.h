#pragma once

// "Connect an AI chat": the dialog that creates, lists and disconnects the
// MCP connection links, over McpTokenDialogModel. It shows a new link's
// connection URL once, in a box with a "Copy" button; the URL lives in the
// model only and is gone when the dialog closes.

#include "core/base/dialog_task.h"
#include "ui/kit/app_dialog.h"

#include <QCoroTask>

class AppTextField;
class McpTokenDialogModel;
class QLabel;
class QVBoxLayout;
struct MCPLinkToken;

class McpTokenDialog final : public AppDialog {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(McpTokenDialog)

 public:
  explicit McpTokenDialog(QWidget* parent = nullptr);
  ~McpTokenDialog() override;

  McpTokenDialogModel* model() const { return m_model; }
  AppTextField* nameField() const { return m_name; }

 private:
  QWidget* buildUrlBox();
  void redraw();
  void rebuildList();
  QWidget* buildListFailure();
  QWidget* buildRow(const MCPLinkToken& link);
  DialogTask<bool> confirmRevoke(MCPLinkToken link);

  McpTokenDialogModel* m_model;
  QWidget* m_urlBox = nullptr;
  QLabel* m_url = nullptr;
  AppTextField* m_name = nullptr;
  QVBoxLayout* m_listArea = nullptr;
  // The footer is built again only when what it shows changed.
  bool m_actionsBuilt = false;
  bool m_shownCreating = false;
  bool m_shownCanCreate = false;
};

// Shows the dialog over `context`; completes when it is gone.
DialogTask<void> showMcpTokenDialog(QWidget* context);
